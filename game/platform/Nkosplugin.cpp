/*
 * Holds the one platform object of the process and spreads its events to the registered listeners.
 * The object is made on first request by the installed factory and then kept until it is replaced.
 * Events go through one shared loop that tolerates listeners leaving in the middle of it. The
 * choice of whether to show a banner is also made here, while the showing itself is left to the
 * concrete platform class.
 */
#include "game/platform/Nkosplugin.h"

#include <cstdio>
#include <cstdlib>

#include "game/util/Nkrandom.h"

namespace {

std::unique_ptr<Nkosplugin>& instance() {
    static std::unique_ptr<Nkosplugin> shared;
    return shared;
}

std::function<std::unique_ptr<Nkosplugin>()>& factory() {
    static std::function<std::unique_ptr<Nkosplugin>()> make;
    return make;
}

}  // namespace

Nkosplugin* Nkosplugin::sharedInstance() {
    // The factory is asked only while there is no instance; one that returns null ends in the
    // abort below.
    if (!instance() && factory()) instance() = factory()();
    if (!instance()) {
        // The platform side sits below everything that can build one, so a host that forgot to
        // install it is found here, on its first use, rather than as a null pointer later.
        std::fprintf(stderr, "tinktink: no platform side installed (Nkosplugin::setfactory)\n");
        std::abort();
    }
    return instance().get();
}

// Affects only later creation: an instance that already exists stays in use.
void Nkosplugin::setfactory(std::function<std::unique_ptr<Nkosplugin>()> make) { factory() = std::move(make); }

void Nkosplugin::setinstancefortesting(std::unique_ptr<Nkosplugin> replacement) { instance() = std::move(replacement); }

void Adnativeresult::doclick() const { Nkosplugin::sharedInstance()->clickimobilenativead(tag); }

void Nkosplugin::refreshads(const std::vector<Nkadset>& sets, bool /*remember*/) {
    bool banner = false;
    for (const Nkadset& set : sets) {
        std::map<int, int> weights;
        for (const auto& [type, weight] : set) weights[type] = weight;
        // Draws are made for all sets, and one banner among them is enough: interstitial, banner,
        // interstitial still shows it.
        if (Nkrandom::random_weighted(weights) == NKAdtype_banner) banner = true;
    }
    toggleAd(NKAdtype_banner, banner);
}

// Listeners are told in no particular order, and one added during the walk waits for the next
// event.
template <class Call>
void Nkosplugin::notifyall(Call call) {
    // A listener may remove itself (or another) while being told: walk a snapshot and skip
    // whoever left in the meantime.
    std::vector<Protocol_nkosplugin*> snapshot(_listeners.begin(), _listeners.end());
    for (Protocol_nkosplugin* listener : snapshot) {
        if (_listeners.count(listener)) call(listener);
    }
}

void Nkosplugin::setAdstirvideoavailable(bool available) {
    // Stored before the listeners hear of it, so one that asks adstirvideoavailable() gets the new
    // value.
    _adstirvideoavailable = available;
    notifyall([](Protocol_nkosplugin* l) { l->adstirvideoUpdated(); });
}

void Nkosplugin::noterecordingavailabilityupdated() {
    notifyall([](Protocol_nkosplugin* l) { l->recordingavailabilityupdated(); });
}

void Nkosplugin::notepreviewavailabilityupdated() {
    notifyall([](Protocol_nkosplugin* l) { l->previewavailabilityupdated(); });
}

void Nkosplugin::noteadnativeresult(const Adnativeresult& result) {
    notifyall([&](Protocol_nkosplugin* l) { l->adnativeresult(result); });
}

void Nkosplugin::notecompetitionavailable(const std::string& endtime) {
    notifyall([&](Protocol_nkosplugin* l) { l->rankerscompetitionavailable(endtime); });
}

std::string Nkosplugin::competitionendtime(std::time_t unixtime) {
    std::tm local{};
    if (!localtime_r(&unixtime, &local)) return "";
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so January, stored as 0, prints as 01. The hour
    // is not padded: 9 stays 9, while minute 5 becomes 05.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void Nkosplugin::notestartcompetitiongame() {
    notifyall([](Protocol_nkosplugin* l) { l->rankersstartcompetitiongame(); });
}
