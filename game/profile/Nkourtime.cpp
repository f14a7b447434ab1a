/*
 * Keeps an estimate of server time that runs on the monotonic clock between answers. A request's
 * reply is parsed into an offset, which also sets a pair of anchors, and listeners then hear of
 * success or failure. Reading the time without an offset yields an invalid date and starts a
 * request, so callers must check validity and ask again later.
 */
#include "game/profile/Nkourtime.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/util/Appconfig.h"
#include "game/util/Nkjson.h"
#include "kivo/core/Clock.h"
#include "kivo/io/HttpClient.h"

namespace {
std::unique_ptr<Nkourtime>& instance() {
    static std::unique_ptr<Nkourtime> shared;
    return shared;
}
}  // namespace

Nkourtime* Nkourtime::sharedInstance() {
    if (!instance()) instance().reset(new Nkourtime());
    return instance().get();
}

void Nkourtime::resetfortesting() { instance().reset(); }

Nkourtime::~Nkourtime() = default;

void Nkourtime::addListener(Protocol_nkourtime* listener) {
    if (listener && std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end())
        _listeners.push_back(listener);
}

void Nkourtime::removeListener(Protocol_nkourtime* listener) {
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

std::string Nkourtime::timeurl() { return Appconfig::shared().timeserver + "/gettime"; }

void Nkourtime::refreshtime() {
    // The id is only known after get() returns; the completion runs from a later poll(), so it
    // always finds it in the set. An answer that arrives after the instance is gone is dropped.
    auto id = std::make_shared<unsigned>(0);
    std::weak_ptr<int> alive = _alive;
    auto done = [this, id, alive](const kivo::HttpResponse& response) {
        // Checked before any member is touched, since `this` may already be destroyed here.
        if (alive.expired()) return;
        // Erased before the answer is handled, so after a failure the next time query can send a
        // new request.
        _underway.erase(*id);
        handleanswer(response);
    };
    *id = kivo::HttpClient::getInstance()->get(timeurl(), "gettime", done,
                                               Appconfig::shared().ownserverrequest(replylimit));
    _underway.insert(*id);
}

bool Nkourtime::parsereply(const std::string& body, long long& t) {
    rapidjson::Document document;
    if (!Nkjson::parse(body, replylimit, document)) return false;
    const rapidjson::Value* member = Nkjson::member(document, "t");
    // A fraction or a quoted number is refused, and `t` then stays untouched.
    if (!member || !member->IsInt64()) return false;
    t = member->GetInt64();
    return true;
}

void Nkourtime::handleanswer(const kivo::HttpResponse& response) {
    long long t = 0;
    if (response.status == 200 && response.error.empty() && parsereply(response.body, t)) {
        setTheOffset(static_cast<double>(t) - Nkdate::DeviceNow());
    } else {
        informlistenersoferror();
    }
}

void Nkourtime::setTheOffset(double seconds) {
    _offset = seconds;
    _haveoffset = true;
    // Both anchors are taken together: real time is later this value plus the monotonic seconds
    // since.
    _anchorreal = Nkdate::DeviceNow() + seconds;
    _anchormonotonic = kivo::Clock::monotonicSeconds();
    // A copy is walked, so a listener may add or remove listeners during its call without breaking
    // the loop.
    std::vector<Protocol_nkourtime*> listeners = _listeners;
    for (Protocol_nkourtime* listener : listeners) listener->updatedRealtime();
}

void Nkourtime::informlistenersoferror() {
    std::vector<Protocol_nkourtime*> listeners = _listeners;
    for (Protocol_nkourtime* listener : listeners) listener->failedGettingTime();
}

void Nkourtime::appdidbackground() {
    // Only the flag falls; the old number stays in `_offset`, so check `hasoffset()` before using
    // it.
    _haveoffset = false;
    std::vector<Protocol_nkourtime*> listeners = _listeners;
    for (Protocol_nkourtime* listener : listeners) listener->lostRealtime();
}

Nkdate Nkourtime::realdateForLocaldate(const Nkdate& localdate) {
    if (!_haveoffset) {
        // Screens ask every frame while no time is known; one request at a time is enough.
        if (_underway.empty()) refreshtime();
        return Nkdate();
    }
    double realnow = _anchorreal + (kivo::Clock::monotonicSeconds() - _anchormonotonic);
    // Worked out anew from the device clock, so changes to that clock cancel out. With anchors
    // 1000 and 50, monotonic 80 gives real time 1030; a device clock at 5000 makes the offset
    // -3970, and 5000 maps back to 1030.
    double currentoffset = realnow - Nkdate::DeviceNow();
    return Nkdate(localdate.seconds() + currentoffset);
}

Nkdate Nkourtime::dateReal() { return realdateForLocaldate(Nkdate(Nkdate::DeviceNow())); }
