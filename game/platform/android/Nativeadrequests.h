// The bridge's record of one i-mobile native-advert request: jni::NkNativeImobileView, kept in
// one process-wide list. (The Zucks text adverts are the platform-independent Zucksnative.)
#pragma once

#include <string>
#include <vector>

#include "game/platform/android/kits/Imobilekit.h"
#include "game/promo/Nkpromorecords.h"
#include "kivo/base/Ref.h"

namespace jni {

class NkNativeImobileView : public kivo::Ref {
public:
    // A view with a fresh tag (1, 2, 3 ... for the life of the process), appended to the list:
    // a plain one, or one answering the ticker line `tickerentry`.
    static kivo::RefPtr<NkNativeImobileView> create();
    static kivo::RefPtr<NkNativeImobileView> create(const Nkpromotextoftelopx& tickerentry);

    int tag() const { return _tag; }
    bool ticker() const { return _ticker; }
    int requestid() const { return _requestid; }
    // A refused request (negative id) is kept as -1 and is never answered.
    void setrequestid(int id) { _requestid = id < 0 ? -1 : id; }
    imobile::Nativead* ad() const { return _ad.get(); }

    // The kit's answer: takes the advert at the answer's cursor (none left: nothing happens) and
    // keeps it; a ticker view hands the promotion client a line "title description" that taps
    // back to this view's tag, a plain view tells the listeners (its advert must have a picture).
    void received(imobile::Nativeadanswer& answer);
    // Forwards a tap to the received advert (none yet: nothing).
    void click();

    // Every view, in the order of creation, until purge() cancels their pending requests.
    static const std::vector<kivo::RefPtr<NkNativeImobileView>>& views();
    static void purge();
    static int m_TagTotal;

private:
    NkNativeImobileView(bool ticker, Nkpromotextoftelopx tickerentry);
    int _tag;
    bool _ticker;
    Nkpromotextoftelopx _tickerentry;
    int _requestid = -1;
    kivo::RefPtr<imobile::Nativead> _ad;
};

}  // namespace jni
