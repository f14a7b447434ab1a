// The bridge's records of native-advert requests: one jni::NkNativeImobileView per i-mobile
// request and one jni::MyZucksNativeRequest per Zucks request, each in its process-wide list.
#pragma once

#include <string>
#include <vector>

#include "game/platform/android/kits/Imobilekit.h"
#include "kivo/base/Ref.h"

namespace jni {

class NkNativeImobileView : public kivo::Ref {
public:
    // A view with a fresh tag (1, 2, 3 ... for the life of the process), appended to the list.
    static kivo::RefPtr<NkNativeImobileView> create(bool ticker);

    int tag() const { return _tag; }
    bool ticker() const { return _ticker; }
    int requestid() const { return _requestid; }
    // A refused request (negative id) is kept as -1 and is never answered.
    void setrequestid(int id) { _requestid = id < 0 ? -1 : id; }
    imobile::Nativead* ad() const { return _ad.get(); }

    // The kit's answer: takes the advert at the answer's cursor (none left: nothing happens),
    // keeps it and tells the listeners (a plain view, whose advert must have a picture).
    void received(imobile::Nativeadanswer& answer);
    // Forwards a tap to the received advert (none yet: nothing).
    void click();

    // Every view, in the order of creation, until purge() cancels their pending requests.
    static const std::vector<kivo::RefPtr<NkNativeImobileView>>& views();
    static void purge();
    static int m_TagTotal;

private:
    explicit NkNativeImobileView(bool ticker);
    int _tag;
    bool _ticker;
    int _requestid = -1;
    kivo::RefPtr<imobile::Nativead> _ad;
};

// The text advert of a Zucks answer: what the ticker shows, where a tap leads, and the
// impression address.
struct Zucksanswer {
    std::string text;
    std::string landingurl;
    std::string impurl;
    bool empty() const { return text.empty() && landingurl.empty() && impurl.empty(); }
};

class MyZucksNativeRequest {
public:
    int id = -1;
    // The frame of the ad network asked for (the ticker entry's target detail).
    std::string frameid;
    Zucksanswer answer;
    bool failed = true;

    // A request with the next id (1, 2, 3 ...).
    static MyZucksNativeRequest make(const std::string& frameid);
    static int m_NativeCount;
    static const MyZucksNativeRequest m_NotFound;

    static void AddList(const MyZucksNativeRequest& request);
    // The stored request, or m_NotFound (id -1, failed).
    static MyZucksNativeRequest& GetRequest(int id);
    static void DelList(int id);
    static void ClearList();
};

// The request address: endpoint + "/opt/native/api/v1?frameid=" + frame id, then, with an
// advertising id, "&ida=" + id + "&lat=" + 1 or 0. Nothing is escaped.
std::string zucksrequesturl(const std::string& endpoint, const std::string& frameid, const std::string& advertisingid,
                            bool tracking);

// Reads one reply into `request` (failed, with an empty answer, unless a usable "ok" advert).
// For a "no_ad" reply it returns the impression address, which must be requested at once.
std::string readzucksreply(bool httpsucceeded, const std::string& body, MyZucksNativeRequest& request);

}  // namespace jni
