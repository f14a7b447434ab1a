/*
 * Keeps the one shared Engine and the state it saves in "e". Construction loads the profile and
 * then "e"; only afterwards is the object registered with the server clock and the payment records
 * synchronised. Setters change a field and save at once, with dic and applyDic as the two
 * directions of the same document. Events pass through notifyall to listeners the Engine does not
 * own, and the arrival of server time sets off the check for free lives.
 */
#include "game/profile/Engine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/profile/Nksaves.h"
#include "game/profile/Paidrecord.h"
#include "game/util/Appconfig.h"

namespace {

// A static inside a function exists from its first use, whatever the order in which other globals
// are built.
std::unique_ptr<Engine>& instance() {
    static std::unique_ptr<Engine> shared;
    return shared;
}

}  // namespace

// --- Instance ---

Engine* Engine::sharedInstance() {
    // The pointer is stored before the steps that follow, so a nested call to sharedInstance
    // during them finds the object and does not build a second one.
    if (!instance()) {
        instance().reset(new Engine());
        Nkourtime::sharedInstance()->addListener(instance().get());
        // The secure store catches up with the profile's record of payments once "u" is on
        // disk, and now with whatever it lost while the game was closed.
        Nksaves::shared().setwrittenlistener([](const std::string& filename) {
            if (filename == User::filename()) Paidrecord::syncall();
        });
        Paidrecord::syncall(true);
    }
    return instance().get();
}

// Pointers obtained earlier from sharedInstance or user() dangle after this.
void Engine::resetfortesting() { instance().reset(); }

// The news page's callback reaches _listeners, which is declared before _newspage and so already
// exists. Both are built before load, whose document may bring tap times for the page.
Engine::Engine() : _newspage([this] { noteurltaptimesupdated(); }) {
    _user.load();
    load();
}

// Without this the clock would keep a pointer to a destroyed listener.
Engine::~Engine() { Nkourtime::sharedInstance()->removeListener(this); }

// Walks a copy, because a listener may add or remove listeners while it is called, which would
// invalidate iterators of the real list. The lookup before each call skips one removed meanwhile,
// perhaps already destroyed: if A removes B, B is not called. One added during the pass waits for
// the next event.
template <class Call>
void Engine::notifyall(Call call) {
    std::vector<Protocol_engine*> listeners = _listeners;
    for (Protocol_engine* listener : listeners) {
        if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) call(listener);
    }
}

// Null and repeated registrations are ignored, so each listener hears an event once. The list does
// not own its pointers; a listener must remove itself before it is destroyed.
void Engine::addListener(Protocol_engine* listener) {
    if (listener && std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end())
        _listeners.push_back(listener);
}

void Engine::removeListener(Protocol_engine* listener) {
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

void Engine::noteproductisavailable(const std::string& productid) {
    notifyall([&](Protocol_engine* listener) { listener->productisavailable(productid); });
}

void Engine::noteworldrankingauthenticationstateupdated() {
    notifyall([](Protocol_engine* listener) { listener->worldrankingauthenticationstateupdated(); });
}

void Engine::noteachievementsloaded() {
    notifyall([](Protocol_engine* listener) { listener->achievementsloaded(); });
}

void Engine::noteurltaptimesupdated() {
    notifyall([](Protocol_engine* listener) { listener->urltaptimesUpdated(); });
}

// --- Server time and lives ---

Nkdate Engine::getRealDate() { return Nkourtime::sharedInstance()->dateReal(); }

void Engine::updatedRealtime() { checkIfWeShouldReceiveTimelives(); }

// --- Login bonus ---

bool Engine::isNewElementAndInsertIfNot(const std::string& text, std::vector<std::string>& list) {
    if (std::find(list.begin(), list.end(), text) != list.end()) return false;
    list.push_back(text);
    return true;
}

// --- Flags ---

void Engine::setIsNotFirstLaunch() {
    _notfirstlaunch = true;
    save();
}

void Engine::setVisitedPrepare() {
    _visitedprepare = true;
    save();
}

void Engine::setVisitedTitle() {
    _visitedtitle = true;
    save();
}

void Engine::setLaststamprally(int rally) {
    _laststamprally = rally;
    save();
}

void Engine::setLastzukan(int zukan) {
    _lastzukan = zukan;
    save();
}

int Engine::addToInterstitialCounter() {
    // Stops at the maximum, since overflow of a signed int is undefined.
    if (_interstitialcounter < INT32_MAX) ++_interstitialcounter;
    save();
    return _interstitialcounter;
}

void Engine::resetInterstitialCounter() {
    _interstitialcounter = 0;
    save();
}

// One tick is shared by all versions, while prompts are counted per version. With a single
// version, calls 31 and 62 answer true; call 93 finds two prompts shown, answers false and still
// restarts the tick.
bool Engine::increaseReviewTickCountWithVersion(const std::string& version) {
    bool due = false;
    ++_reviewtick;
    if (_reviewtick > 30) {
        _reviewtick = 0;
        // A version not seen before starts at 0 here, and the reference makes the increment below
        // land in the map.
        int& shown = _reviewprompts[version];
        if (shown < 2) {
            ++shown;
            due = true;
        }
    }
    save();
    return due;
}

// --- News page ---

void Engine::storeTaptimeForUrl(const std::string& url) {
    if (!_newspage.storeTaptimeForUrl(url)) return;
    save();
    noteurltaptimesupdated();
}

std::string Engine::helpurl() { return Appconfig::shared().helpurl; }

// --- Persistence ---

void Engine::save() const { savetofile(filename()); }

void Engine::load() { loadfromfile(filename()); }

// The keys must match those in applyDic, or the value returns to its default on the next load.
// "l3" holds the negated flag, so a document without it counts as a first launch.
kivo::ValueMap Engine::dic() const {
    kivo::ValueMap doc;
    kivo::ValueMap taptimes;
    for (const auto& [url, time] : _newspage.taptimes()) taptimes[url] = kivo::Value(time.asString());
    doc["u"] = std::move(taptimes);
    kivo::ValueMap prompts;
    for (const auto& [version, count] : _reviewprompts) prompts[version] = count;
    doc["r"] = std::move(prompts);
    doc["l"] = _laststamprally;
    doc["l2"] = _lastzukan;
    doc["i"] = _interstitialcounter;
    doc["r2"] = _reviewtick;
    doc["l3"] = _notfirstlaunch;
    doc["v"] = _visitedprepare;
    doc["v2"] = _visitedtitle;
    return doc;
}

void Engine::applyDic(const kivo::ValueMap& doc) {
    // A key the document lacks leaves the value as built, so a damaged "e" cannot send the
    // player to a stamp-rally or book screen 0.
    if (const kivo::Value* value = find(doc, "u")) {
        // Collected in a fresh map that replaces the page's whole set, whereas the prompt counts
        // below are merged into those already held.
        std::map<std::string, kivo::Value> taptimes;
        for (const auto& [url, time] : value->asValueMap()) taptimes[url] = kivo::Value(time.asString());
        _newspage.settaptimes(std::move(taptimes));
    }
    // Values are brought into their ranges: two stamp-rally and two book screens, counters
    // from 0, a review tick of 0..30 and at most two prompts per version.
    if (const kivo::Value* value = find(doc, "r")) {
        // A count of 7 becomes 2, which ends the prompts for that version; a negative one becomes
        // 0.
        for (const auto& [version, count] : value->asValueMap())
            _reviewprompts[version] = std::clamp(count.asInt(), 0, 2);
    }
    if (const kivo::Value* value = findscalar(doc, "l")) _laststamprally = std::clamp(value->asInt(), 1, 2);
    if (const kivo::Value* value = findscalar(doc, "l2")) _lastzukan = std::clamp(value->asInt(), 1, 2);
    if (const kivo::Value* value = findscalar(doc, "i")) _interstitialcounter = std::max(value->asInt(), 0);
    // 30 is the highest tick that can be saved, as 31 resets it; a stored 500 thus becomes 30 and
    // the very next call completes the round.
    if (const kivo::Value* value = findscalar(doc, "r2")) _reviewtick = std::clamp(value->asInt(), 0, 30);
    if (const kivo::Value* value = findscalar(doc, "l3")) _notfirstlaunch = value->asBool();
    if (const kivo::Value* value = findscalar(doc, "v")) _visitedprepare = value->asBool();
    if (const kivo::Value* value = findscalar(doc, "v2")) _visitedtitle = value->asBool();
}
