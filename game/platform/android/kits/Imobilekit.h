// Stand-in of the i-mobile advertising kit: exactly the operations the bridge calls, with no
// network behind them. On a phone the kit's own library takes this file's place (docs/android.md).
// Every call is noted in `calls` ("show 123456 1 0 950 1") so tests can read what the bridge
// asked; `answer` plays the kit's answer to a pending native-ad request.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/render/Texture2D.h"

namespace imobile {

// One received native advert.
class Nativead : public kivo::Ref {
public:
    Nativead(std::string title, std::string description, kivo::RefPtr<kivo::Texture2D> texture)
        : _title(std::move(title)), _description(std::move(description)), _texture(std::move(texture)) {}
    const std::string& getAdTitle() const { return _title; }
    const std::string& getAdDescription() const { return _description; }
    // Null for an advert without a picture.
    kivo::Texture2D* getAdTexture2d() const { return _texture.get(); }
    void onClickNativeAd();
    int clicks() const { return _clicks; }

private:
    std::string _title, _description;
    kivo::RefPtr<kivo::Texture2D> _texture;
    int _clicks = 0;
};

// The kit's answer to one request: the adverts, and a cursor over those already handed out.
struct Nativeadanswer {
    std::vector<kivo::RefPtr<Nativead>> ads;
    size_t cursor = 0;
};

struct Nativeadparameters {
    int adcount = 1;
    bool imagewanted = true;
};

class Adsmodule {
public:
    using Completion = std::function<void(Nativeadanswer&)>;

    static void registerSpotInline(const std::string& publisherid, const std::string& mediaid,
                                   const std::string& spotid);
    // The view id of the new banner.
    static int show(const std::string& spotid, int adtype, float x, float y, bool flag);
    static void setVisibility(int viewid, bool visible);
    static kivo::Size getDisplaySize();
    // The request id, or -1 when the kit refuses (an unregistered spot).
    static int getNativeAdData(const std::string& spotid, kivo::Ref* receiver, Completion completion,
                               Nativeadparameters parameters);
    static void removeNativeAdCallback(int requestid);

    // ---- the stand-in's own side, for tests ----
    static std::vector<std::string> calls;
    static kivo::Size displaysize;
    // Delivers `result` to the pending request `requestid`; false when none is pending.
    static bool answer(int requestid, Nativeadanswer& result);
    static void reset();
};

}  // namespace imobile
