#include "game/platform/android/Nativeadrequests.h"

#include <rapidjson/document.h>

#include <algorithm>

#include "game/platform/Nkosplugin.h"

namespace jni {

namespace {

std::vector<kivo::RefPtr<NkNativeImobileView>>& viewlist() {
    static std::vector<kivo::RefPtr<NkNativeImobileView>> views;
    return views;
}

std::vector<MyZucksNativeRequest>& requestlist() {
    static std::vector<MyZucksNativeRequest> requests;
    return requests;
}

}  // namespace

int NkNativeImobileView::m_TagTotal = 0;
int MyZucksNativeRequest::m_NativeCount = 0;
const MyZucksNativeRequest MyZucksNativeRequest::m_NotFound{};

NkNativeImobileView::NkNativeImobileView(bool ticker) : _tag(++m_TagTotal), _ticker(ticker) {}

kivo::RefPtr<NkNativeImobileView> NkNativeImobileView::create(bool ticker) {
    kivo::RefPtr<NkNativeImobileView> view(new NkNativeImobileView(ticker));
    viewlist().push_back(view);
    return view;
}

void NkNativeImobileView::received(imobile::Nativeadanswer& answer) {
    if (answer.cursor >= answer.ads.size()) return;
    _ad = answer.ads[answer.cursor++];
    // Ticker views answer the promotion client's ticker, which does not exist on this build yet;
    // they keep their advert for a tap.
    if (_ticker || !_ad || !_ad->getAdTexture2d()) return;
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
        if (view->requestid() >= 0) imobile::Adsmodule::removeNativeAdCallback(view->requestid());
    }
    viewlist().clear();
}

MyZucksNativeRequest MyZucksNativeRequest::make(const std::string& frameid) {
    MyZucksNativeRequest request;
    request.id = ++m_NativeCount;
    request.frameid = frameid;
    return request;
}

void MyZucksNativeRequest::AddList(const MyZucksNativeRequest& request) { requestlist().push_back(request); }

MyZucksNativeRequest& MyZucksNativeRequest::GetRequest(int id) {
    for (auto& request : requestlist()) {
        if (request.id == id) return request;
    }
    // A fresh copy each time, so a caller that marks the sentinel changes nothing stored.
    static MyZucksNativeRequest notfound;
    notfound = m_NotFound;
    return notfound;
}

void MyZucksNativeRequest::DelList(int id) {
    auto& requests = requestlist();
    requests.erase(std::remove_if(requests.begin(), requests.end(), [id](const auto& r) { return r.id == id; }),
                   requests.end());
}

void MyZucksNativeRequest::ClearList() { requestlist().clear(); }

std::string zucksrequesturl(const std::string& endpoint, const std::string& frameid, const std::string& advertisingid,
                            bool tracking) {
    std::string url = endpoint + "/opt/native/api/v1?frameid=" + frameid;
    if (!advertisingid.empty()) url += "&ida=" + advertisingid + "&lat=" + (tracking ? "1" : "0");
    return url;
}

std::string readzucksreply(bool httpsucceeded, const std::string& body, MyZucksNativeRequest& request) {
    request.failed = true;
    request.answer = {};
    if (!httpsucceeded) return "";
    rapidjson::Document reply;
    reply.Parse(body.data(), body.size());
    auto text = [&](const char* key) -> const char* {
        auto found = reply.FindMember(key);
        return found != reply.MemberEnd() && found->value.IsString() ? found->value.GetString() : nullptr;
    };
    if (reply.HasParseError() || !reply.IsObject() || !text("status") || !text("imp_url")) return "";
    std::string status = text("status");
    if (status == "no_ad") return text("imp_url");
    if (status == "ok" && text("text") && text("landing_url") && text("type") && std::string(text("type")) == "native") {
        request.failed = false;
        request.answer = {text("text"), text("landing_url"), text("imp_url")};
    }
    return "";
}

}  // namespace jni
