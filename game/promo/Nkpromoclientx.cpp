#include "game/promo/Nkpromoclientx.h"

#include <cstdio>
#include <vector>

#include "game/util/Appconfig.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"

namespace {

// What launch handed over; the request is built from these.
struct Launchvalues {
    std::string appid;
    std::string appversion;
    double scale = 1;
    kivo::Size screensize;
};

Launchvalues& launchvalues() {
    static Launchvalues values;
    return values;
}

std::unique_ptr<Nkpromoclientx>& instance() {
    static std::unique_ptr<Nkpromoclientx> shared;
    return shared;
}

// Each client's number, so that an answer for a client that tests have since replaced finds
// no one to apply to.
unsigned& lastclientserial() {
    static unsigned serial = 0;
    return serial;
}

// Patterns come from the network. The default matcher backtracks, and a pattern such as
// "(a*)*b" would take it exponential time on a name of twenty letters; libstdc++'s automaton
// matcher takes time linear in the name (and refuses back-references, so such a pattern
// matches nothing).
#if defined(__GLIBCXX__)
constexpr auto kPatternsyntax = std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
constexpr auto kPatternsyntax = std::regex::ECMAScript;
#endif

std::string roundedtext(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Pixels per point of the document's pictures.
constexpr float kPicturedensity = 2;

}  // namespace

void Nkpromoclientx::initializeWithAppid(const std::string& appid, const std::string& appversion, double scale,
                                         const kivo::Size& screensize) {
    launchvalues() = {appid, appversion, scale, screensize};
    sharedInstance();
}

Nkpromoclientx* Nkpromoclientx::sharedInstance() {
    if (!instance() && !launchvalues().appid.empty()) instance().reset(new Nkpromoclientx(true));
    return instance().get();
}

Nkpromoclientx* Nkpromoclientx::peekInstance() { return instance().get(); }

std::string Nkpromoclientx::requesturl() {
    const Launchvalues& values = launchvalues();
    // The id and version are configuration and the platform's answer: escaped, so neither can
    // add parameters or change the path.
    return Appconfig::shared().promoserver + "/?ver=2&app=" + Nkkivohelper::urlescape(values.appid) +
           "&appver=" + Nkkivohelper::urlescape(values.appversion) + "&scale=" + roundedtext(values.scale) +
           "&screenh=" + roundedtext(values.screensize.height);
}

Nkpromoclientx::Nkpromoclientx(bool sendrequest) {
    _serial = ++lastclientserial();
    if (!sendrequest) return;
    const unsigned serial = _serial;
    kivo::HttpClient::getInstance()->get(
        requesturl(), "promotion",
        [serial](const kivo::HttpResponse& response) {
            Nkpromoclientx* client = peekInstance();
            if (!client || client->_serial != serial) return;
            if (!client->beginreply(response.error.empty() ? response.status : 0, response.body) && !client->_loaded) {
                client->_state = Documentstate::Document_failed;
            }
        },
        Appconfig::shared().ownserverrequest(Nkpromodocument::kLimits.documentbytes));
}

Nkpromoclientx::~Nkpromoclientx() { stopapplying(); }

bool Nkpromoclientx::applyreply(int status, const std::string& body) {
    stopapplying();
    Nkpromodocument document;
    if (status != 200 || !Nkpromodocument::read(body, _texturecache, document)) return false;
    install(document);
    return true;
}

bool Nkpromoclientx::beginreply(int status, const std::string& body) {
    stopapplying();
    auto reading = std::make_unique<Nkpromoreading>();
    if (status != 200 || !Nkpromodocument::begin(body, _texturecache, *reading)) return false;
    _texturecache.prefetchImageData(reading->todecode, kivo::DecodePace::background);
    _reading = std::move(reading);
    _picturestaken = 0;
    kivo::Director::getInstance()->getScheduler()->schedule([this](float) { continuereply(); }, this, 0, false,
                                                            "promopictures");
    // A document without pictures to decode is loaded now.
    continuereply();
    return true;
}

void Nkpromoclientx::continuereply() {
    if (!_reading) return;
    const auto& todecode = _reading->todecode;
    std::size_t made = 0;
    // In document order, as the workers decode them.
    while (_picturestaken < todecode.size() && made < kPicturesPerFrame) {
        bool done = false;
        const std::string& name = todecode[_picturestaken].first;
        kivo::RefPtr<kivo::Texture2D> texture = _texturecache.addDecodedImage(name, &done);
        if (!done) return;
        if (texture) {
            // The document's pictures come at the "2x" density for every screen (the server does
            // not vary them by the request's scale): on a "1x" screen they must not come out
            // twice as big.
            texture->setContentScale(kPicturedensity);
            _reading->pictures[name] = texture;
            ++made;
        }
        ++_picturestaken;
    }
    if (_picturestaken < todecode.size()) return;
    std::unique_ptr<Nkpromoreading> reading = std::move(_reading);
    stopapplying();
    Nkpromodocument document;
    Nkpromodocument::finish(*reading, document);
    install(document);
}

void Nkpromoclientx::stopapplying() {
    _reading.reset();
    if (kivo::Director* director = kivo::Director::peekInstance())
        director->getScheduler()->unschedule("promopictures", this);
}

void Nkpromoclientx::install(Nkpromodocument& document) {
    _pictures = std::move(document.pictures);
    _variables = std::move(document.variables);
    _screens.clear();
    for (auto& [pattern, screen] : document.screens) {
        Storedscreen stored;
        try {
            stored.pattern.emplace(pattern, kPatternsyntax);
        } catch (...) {
            // Not an expression (or too large a one): the screen is kept and matches nothing.
        }
        stored.screen = std::move(screen);
        _screens.emplace(pattern, std::move(stored));
    }
    _loaded = true;
    _state = Documentstate::Document_loaded;
}

Nkvariable Nkpromoclientx::readVariable(const std::string& key) const {
    auto found = _variables.find(key);
    return found == _variables.end() ? Nkvariable::none() : Nkvariable::oftext(found->second);
}

std::vector<Nkpromoscreenx> Nkpromoclientx::syncGetStuffForScreen(const std::string& screenname) const {
    return getMatchingNkpromoscreensThatMatchScreenname(screenname);
}

std::vector<Nkpromoscreenx> Nkpromoclientx::getMatchingNkpromoscreensThatMatchScreenname(
    const std::string& screenname) const {
    std::vector<Nkpromoscreenx> matching;
    for (const auto& [pattern, stored] : _screens) {
        if (!stored.pattern) continue;
        bool matches = false;
        try {
            matches = std::regex_match(screenname, *stored.pattern);
        } catch (...) {
            // The matcher gave up (complexity or stack): no match.
        }
        if (matches) matching.push_back(stored.screen);
    }
    return matching;
}

template <class Call>
void Nkpromoclientx::notifyall(Call call) {
    // A listener may leave (a band going with its scene) while being told: walk a snapshot and
    // skip whoever left.
    std::vector<Protocol_nkpromoclientx*> snapshot(_listeners.begin(), _listeners.end());
    for (Protocol_nkpromoclientx* listener : snapshot) {
        if (_listeners.count(listener)) call(listener);
    }
}

void Nkpromoclientx::noteimobilenative(const Nkpromotextoftelopx& entry, int tag) {
    notifyall([&](Protocol_nkpromoclientx* l) { l->imobilenativerequestfinished(entry, tag); });
}

void Nkpromoclientx::notezucksnative(const Teloptextwithimpurl& line, int tag) {
    notifyall([&](Protocol_nkpromoclientx* l) { l->zucksnativerequestfinished(line, tag); });
}

void Nkpromoclientx::resetfortesting() {
    instance().reset();
    launchvalues() = {};
}

Nkpromoclientx* Nkpromoclientx::createwithoutrequestfortesting() {
    instance().reset(new Nkpromoclientx(false));
    return instance().get();
}
