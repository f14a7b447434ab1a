// Nkpromoclientx: the promotion document of this run, and the relay of native ticker adverts.
//
// Launch hands it the application's promotion id, version, content scale and design size; the
// first sharedInstance() then sends the one request of the run. The reply's pictures land in
// the client's own texture cache, its variables and screens stay for the rest of the run. A
// failed request or a reply that is not a document changes nothing and is not retried (scenes
// keep asking every second, see Nkpromo, and simply show nothing).
//
// A reply is applied over several frames, so that no frame waits for it: the completion parses
// and measures it, the pictures decode on the cache's workers, each frame makes textures of at
// most kPicturesPerFrame of them, and the document is loaded once the last is in.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/profile/Nkvariable.h"
#include "game/promo/Nkpromodocument.h"
#include "kivo/base/Geometry.h"
#include "kivo/io/HttpClient.h"
#include "kivo/render/TextureCache.h"

class Protocol_nkpromoclientx {
public:
    virtual ~Protocol_nkpromoclientx() = default;
    virtual void zucksnativerequestfinished(const Teloptextwithimpurl& line, int tag) = 0;
    virtual void imobilenativerequestfinished(const Nkpromotextoftelopx& entry, int tag) = 0;
};

class Nkpromoclientx {
public:
    // What the run report says of the document.
    enum class Documentstate { Document_none, Document_loaded, Document_failed };

    static void initializeWithAppid(const std::string& appid, const std::string& appversion, double scale,
                                    const kivo::Size& screensize);
    // Created on first use once an application id is known (and then sends the request);
    // null while the id is empty.
    static Nkpromoclientx* sharedInstance();
    // The client when it exists; never creates it.
    static Nkpromoclientx* peekInstance();

    ~Nkpromoclientx();

    bool isloaded() const { return _loaded; }
    Documentstate documentstate() const { return _state; }

    Nkvariable readVariable(const std::string& key) const;
    std::vector<Nkpromoscreenx> syncGetStuffForScreen(const std::string& screenname) const;
    // Copies of every screen whose pattern, as an ECMAScript regular expression, matches the
    // whole name, in pattern order. A pattern that is no valid expression matches nothing.
    std::vector<Nkpromoscreenx> getMatchingNkpromoscreensThatMatchScreenname(const std::string& screenname) const;

    void noteimobilenative(const Nkpromotextoftelopx& entry, int tag);
    void notezucksnative(const Teloptextwithimpurl& line, int tag);
    void addListener(Protocol_nkpromoclientx* listener) { _listeners.insert(listener); }
    void removeListener(Protocol_nkpromoclientx* listener) { _listeners.erase(listener); }

    kivo::TextureCache* texturecache() { return &_texturecache; }

    // Textures made of decoded pictures in one frame while a reply is applied.
    static constexpr std::size_t kPicturesPerFrame = 2;

    // Applies a reply at once, waiting for its pictures: only status 200 with a document body
    // changes anything. True when it was applied.
    bool applyreply(int status, const std::string& body);
    // Applies a reply as the request's completion does: begun now, loaded some frames later.
    // True when the reply is a document that is now being applied.
    bool beginreply(int status, const std::string& body);
    // True while a begun reply waits for its pictures.
    bool isapplying() const { return _reading != nullptr; }

    // The request's address: the promotion server with path "/" and the query of this run.
    static std::string requesturl();

    // Tests: forget the client and the launch values; the next use starts afresh.
    static void resetfortesting();
    // Tests: a client that sends no request, to be fed with applyreply.
    static Nkpromoclientx* createwithoutrequestfortesting();

private:
    explicit Nkpromoclientx(bool sendrequest);
    template <class Call>
    void notifyall(Call call);
    // One frame of a begun reply: a few decoded pictures taken, and the document installed
    // once all are.
    void continuereply();
    void stopapplying();
    void install(Nkpromodocument& document);

    struct Storedscreen {
        std::optional<std::regex> pattern;  // none when the pattern does not compile
        Nkpromoscreenx screen;
    };

    bool _loaded = false;
    Documentstate _state = Documentstate::Document_none;
    unsigned _serial = 0;
    // Pattern -> the compiled pattern and its screen; the map's order is the pattern order.
    std::map<std::string, Storedscreen> _screens;
    std::map<std::string, std::string> _variables;
    std::map<std::string, kivo::RefPtr<kivo::Texture2D>> _pictures;
    std::unordered_set<Protocol_nkpromoclientx*> _listeners;
    // The reply being applied, and how many of its pictures have been taken.
    std::unique_ptr<Nkpromoreading> _reading;
    std::size_t _picturestaken = 0;
    kivo::TextureCache _texturecache;
};
