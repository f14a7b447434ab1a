/*
 * Tracks native advert requests and delivers the advert each one receives. A view joins a shared
 * list when created and stays alive there until the purge. An answer becomes either a ticker line
 * for the promo client or a result for the platform listeners, and both carry the view's tag.
 */
#include "game/platform/android/Nativeadrequests.h"

#include "game/platform/Nkosplugin.h"
#include "game/promo/Nkpromoclientx.h"

namespace jni {

namespace {

std::vector<kivo::RefPtr<NkNativeImobileView>>& viewlist() {
    static std::vector<kivo::RefPtr<NkNativeImobileView>> views;
    return views;
}

}  // namespace

// Incremented before use, so the first tag is 1 and 0 stays free to mean no request. A purge does
// not reset it.
int NkNativeImobileView::m_TagTotal = 0;
NkNativeImobileView::NkNativeImobileView(bool ticker, Nkpromotextoftelopx tickerentry)
    : _tag(++m_TagTotal), _ticker(ticker), _tickerentry(std::move(tickerentry)) {}

kivo::RefPtr<NkNativeImobileView> NkNativeImobileView::create() {
    kivo::RefPtr<NkNativeImobileView> view(new NkNativeImobileView(false, {}));
    viewlist().push_back(view);
    return view;
}

kivo::RefPtr<NkNativeImobileView> NkNativeImobileView::create(const Nkpromotextoftelopx& tickerentry) {
    kivo::RefPtr<NkNativeImobileView> view(new NkNativeImobileView(true, tickerentry));
    viewlist().push_back(view);
    return view;
}

void NkNativeImobileView::received(imobile::Nativeadanswer& answer) {
    if (answer.cursor >= answer.ads.size()) return;
    // The cursor belongs to the answer, so views given the same answer take successive adverts: at
    // cursor 1 this takes ads[1] and leaves 2.
    _ad = answer.ads[answer.cursor++];
    if (!_ad) return;
    if (_ticker) {
        Nkpromotextoftelopx line;
        line.text = _ad->getAdTitle() + " " + _ad->getAdDescription();
        line.speed = _tickerentry.speed;
        line.colour = _tickerentry.colour;
        line.target.kind = Nkpromonewtargetx::Nktargettype_imobilenative;
        line.target._detail = std::to_string(_tag);
        // With no promo client yet, the line is dropped rather than a client created.
        if (Nkpromoclientx* client = Nkpromoclientx::peekInstance()) client->noteimobilenative(line, _tag);
        return;
    }
    // Without a texture the listeners hear nothing, but the advert stays stored and click() still
    // reaches it.
    if (!_ad->getAdTexture2d()) return;
    Adnativeresult result;
    result.tag = _tag;
    result.text = _ad->getAdTitle();
    result.subtext = _ad->getAdDescription();
    result.texture = _ad->getAdTexture2d();
    Nkosplugin::sharedInstance()->noteadnativeresult(result);
}

void NkNativeImobileView::click() {
    if (_ad) _ad->onClickNativeAd();
}

const std::vector<kivo::RefPtr<NkNativeImobileView>>& NkNativeImobileView::views() { return viewlist(); }

void NkNativeImobileView::purge() {
    for (const auto& view : viewlist()) {
        // Callbacks are withdrawn before the list lets go of the views; a negative id has none to
        // withdraw.
        if (view->requestid() >= 0) imobile::Adsmodule::removeNativeAdCallback(view->requestid());
    }
    viewlist().clear();
}

}  // namespace jni
