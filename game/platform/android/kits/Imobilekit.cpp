/*
 * Notes each kit call as a line of text in `calls` and holds native-advert requests until a test
 * plays the answer. A spot has to pass through registerSpotInline before getNativeAdData accepts
 * it. An accepted request then waits in a map under its id, where `answer` finds it and
 * removeNativeAdCallback drops it.
 */
#include "game/platform/android/kits/Imobilekit.h"

#include <set>

namespace imobile {

namespace {

struct Pending {
    kivo::RefPtr<kivo::Ref> receiver;
    Adsmodule::Completion completion;
};

std::map<int, Pending>& pending() {
    static std::map<int, Pending> requests;
    return requests;
}
std::set<std::string>& registered() {
    static std::set<std::string> spots;
    return spots;
}
// Banners and native requests draw on one counter: a first show returns 1 and a request after it
// 2. reset() leaves the counter alone, so an id from before a reset never matches a later request.
int& lastid() {
    static int id = 0;
    return id;
}

}  // namespace

std::vector<std::string> Adsmodule::calls;
kivo::Size Adsmodule::displaysize{640, 1136};

void Nativead::onClickNativeAd() {
    ++_clicks;
    Adsmodule::calls.push_back("onClickNativeAd " + _title);
}

void Adsmodule::registerSpotInline(const std::string& publisherid, const std::string& mediaid,
                                   const std::string& spotid) {
    calls.push_back("registerSpotInline " + publisherid + " " + mediaid + " " + spotid);
    registered().insert(spotid);
}

int Adsmodule::show(const std::string& spotid, int adtype, float x, float y, bool flag) {
    calls.push_back("show " + spotid + " " + std::to_string(adtype) + " " + std::to_string(static_cast<int>(x)) + " " +
                    std::to_string(static_cast<int>(y)) + " " + (flag ? "1" : "0"));
    return ++lastid();
}

void Adsmodule::setVisibility(int viewid, bool visible) {
    calls.push_back("setVisibility " + std::to_string(viewid) + (visible ? " 1" : " 0"));
}

kivo::Size Adsmodule::getDisplaySize() { return displaysize; }

int Adsmodule::getNativeAdData(const std::string& spotid, kivo::Ref* receiver, Completion completion,
                               Nativeadparameters parameters) {
    calls.push_back("getNativeAdData " + spotid + " " + std::to_string(parameters.adcount) +
                    (parameters.imagewanted ? " image" : " text"));
    // A refused request is still noted above, but it uses up no id and its completion never runs.
    if (!registered().count(spotid)) return -1;
    int id = ++lastid();
    pending()[id] = {receiver, std::move(completion)};
    return id;
}

void Adsmodule::removeNativeAdCallback(int requestid) {
    calls.push_back("removeNativeAdCallback " + std::to_string(requestid));
    pending().erase(requestid);
}

bool Adsmodule::answer(int requestid, Nativeadanswer& result) {
    auto found = pending().find(requestid);
    if (found == pending().end()) return false;
    // The receiver stays alive until its completion has run, as the kit keeps it.
    Pending request = found->second;
    // Runs from the copy because the completion may call removeNativeAdCallback, and erasing the
    // map entry would destroy the function while it runs. Delivery itself erases nothing.
    request.completion(result);
    return true;
}

void Adsmodule::reset() {
    calls.clear();
    pending().clear();
    registered().clear();
    displaysize = {640, 1136};
}

}  // namespace imobile
