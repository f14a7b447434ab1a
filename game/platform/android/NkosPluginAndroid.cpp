/*
 * Answers the game's platform requests on Android by forwarding them to the activity's static
 * methods and to the advert and tournament kits, with ids and keys taken from Appconfig. Results
 * that arrive later come the other way: the natives post work to the main-thread queue, and the
 * update scheduled by the constructor runs it. The banner's view id is shared by the advert and
 * web view methods, a negative id meaning no banner. Native adverts are known to the game by their
 * view's tag, which is returned on request and handed back on a tap.
 */
#include "game/platform/android/NkosPluginAndroid.h"

#include <algorithm>

#include "game/platform/android/Mainthreadqueue.h"
#include "game/platform/android/Nativeplugin.h"
#include "game/platform/android/Rankershandlers.h"
#include "game/platform/android/kits/Imobilekit.h"
#include "game/platform/android/kits/Nendkit.h"
#include "game/platform/android/kits/Rankerskit.h"
#include "game/platform/desktop/Nkosplugindesktop.h"
#include "game/platform/desktop/Zucksnative.h"
#include "game/util/Appconfig.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"

using jni::NativePlugin;

namespace {

constexpr int kBanneradtype = 1;
// The banner sits at this fraction of the display's height, below the game's canvas.
constexpr float kBannerheight = 0.835f;
constexpr size_t kCipherlength = 16;

std::string cycled(const std::string& text) {
    std::string out;
    // Repeats or cuts the text to exactly 16 bytes: "score" becomes "scorescorescores". The test
    // for an empty text comes first because the remainder by a zero size is undefined.
    for (size_t i = 0; !text.empty() && out.size() < kCipherlength; ++i) out += text[i % text.size()];
    return out;
}

// Enciphering or deciphering an empty text gives an empty text without asking the activity.
std::string encipher(const std::string& text, const std::pair<std::string, std::string>& pair) {
    return text.empty() ? "" : NativePlugin::encrypt(text, pair.first, pair.second);
}
std::string decipher(const std::string& text, const std::pair<std::string, std::string>& pair) {
    return text.empty() ? "" : NativePlugin::decrypt(text, pair.first, pair.second);
}

}  // namespace

// The position of an id in the settings is the value of its Leaderboardx. When nothing matches,
// `board` is left untouched, so a caller may read it only after a true result.
bool leaderboardforid(const std::string& boardid, Leaderboardx& board) {
    const auto& ids = Appconfig::shared().leaderboardids;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Boards with no id configured are passed over, so an empty id from Java matches none of
        // them.
        if (!ids[i].empty() && ids[i] == boardid) {
            board = static_cast<Leaderboardx>(i);
            return true;
        }
    }
    return false;
}

NkosPluginAndroid::NkosPluginAndroid() {
    const Appconfig& config = Appconfig::shared();
    NendInterstitialModule::createNADInterstitial(config.nendapikey, config.nendspotid);
    // Runs the work posted by the natives on the game's main thread. The plugin serves as the
    // target so that the destructor can cancel the update.
    kivo::Director::getInstance()->getScheduler()->scheduleUpdate([](float) { jni::Mainthreadqueue::shared().drain(); },
                                                                  this, 0, false);
}

NkosPluginAndroid::~NkosPluginAndroid() {
    // peekInstance() may give null when the director is already gone, and then there is no
    // scheduler to clear.
    if (kivo::Director* director = kivo::Director::peekInstance())
        director->getScheduler()->unscheduleAllForTarget(this);
}

std::pair<std::string, std::string> NkosPluginAndroid::cipherpair(const std::string& keyname) {
    // The first text is passed on as the cipher's key and the second, built from the reversed
    // name, as its parameter: "score" gives "scorescorescores" and "erocserocserocse".
    return {cycled(keyname), cycled(std::string(keyname.rbegin(), keyname.rend()))};
}

// ---- storage ----

void NkosPluginAndroid::safeSave(const std::string& key, const std::string& value) {
    auto pair = cipherpair(key);
    // The entry's name is enciphered as well as its value, both with the pair derived from the
    // plain name. A change to cipherpair would leave entries saved earlier impossible to find.
    NativePlugin::saveKeyValue(encipher(key, pair), encipher(value, pair));
}

std::string NkosPluginAndroid::safeRead(const std::string& key) {
    auto pair = cipherpair(key);
    // Must build the stored name exactly as safeSave does, or the lookup misses.
    std::optional<std::string> stored = NativePlugin::loadKeyValue(encipher(key, pair));
    // A missing entry and a stored empty value both come back as "", so callers can't tell them
    // apart.
    return stored ? decipher(*stored, pair) : "";
}

void NkosPluginAndroid::safeDelete(const std::string& key) { NativePlugin::removeKeyValue(key); }

// ---- purchases ----

void NkosPluginAndroid::buyItem(const std::string& id) { NativePlugin::buyIapItem(id); }

Nkiapdetails NkosPluginAndroid::getIapdetailsForIap(const std::string& id) {
    std::string title = NativePlugin::getIapItemTitle(id);
    std::string price = NativePlugin::getIapItemPrice(id);
    // Title and price are given together or not at all, so a shop line never shows just one of
    // them.
    if (title.empty() || price.empty()) return {};
    return {title, price};
}

int NkosPluginAndroid::candiesForIap(const std::string& id) {
    return candiesforproduct(Appconfig::shared().productprefix, id);
}

void NkosPluginAndroid::setStartupIap(const std::string& id) { NativePlugin::setStartupIap(id); }

// ---- rankings ----

std::string NkosPluginAndroid::boardid(Leaderboardx board) const {
    // Only these two boards exist in the world rankings. The others get an empty id, which the
    // methods below take as a reason to do nothing.
    if (board != Leaderboardx_bestscore && board != Leaderboardx_totalscore) return "";
    return Appconfig::shared().leaderboardids[board];
}

void NkosPluginAndroid::authtoworldrankings() { NativePlugin::loginGPSGames(); }
bool NkosPluginAndroid::isauthedtoworldrankings() { return NativePlugin::isLoginGPSGames(); }

void NkosPluginAndroid::openworldrankings(Leaderboardx board) {
    if (std::string id = boardid(board); !id.empty()) NativePlugin::openLeaderBoard(id);
}

// Returns 0 for a board without an id, 1 when the player is not signed in, and otherwise 2 plus
// the activity's answer. An answer of 0 gives 2; a failed call answers -1 and so gives 1, the same
// as not signed in.
int NkosPluginAndroid::reporttoworldrankings(int score, Leaderboardx board) {
    std::string id = boardid(board);
    if (id.empty()) return 0;
    if (!isauthedtoworldrankings()) return 1;
    return 2 + NativePlugin::sendScoreLeaderBoard(id, score);
}

void NkosPluginAndroid::getmyscorefromworldrankings(Leaderboardx board) {
    if (std::string id = boardid(board); !id.empty()) NativePlugin::getMyScoreLeaderBoard(id);
}

void NkosPluginAndroid::gettopscorefromworldrankings(Leaderboardx board) {
    if (std::string id = boardid(board); !id.empty()) NativePlugin::getTopScoreLeaderBoard(id);
}

void NkosPluginAndroid::notecompletedachievement(const std::string& id) {
    if (!id.empty()) NativePlugin::unlockAchievement(id);
}

int NkosPluginAndroid::getcompletedachievement(const std::string& id) {
    if (id.empty()) return 0;
    // Moves the activity's states up by one to keep 0 for "nothing known": 0 becomes 1, 1 becomes
    // 2, and the -1 of a failed call becomes 0 like any other value.
    switch (NativePlugin::getAchievementState(id)) {
        case 0: return 1;
        case 1: return 2;
        default: return 0;
    }
}

// ---- links and sharing ----

void NkosPluginAndroid::firstlaunch(std::function<void()> fn) {
    // There is nothing to wait for here, so the continuation runs before this method returns.
    if (fn) fn();
}

void NkosPluginAndroid::openurl(const std::string& url) { NativePlugin::openBrowser(url); }
void NkosPluginAndroid::openapp(const std::string& id, bool /*flag*/) { openurl(id); }

void NkosPluginAndroid::openwebview(const std::string& url) {
    // The banner is hidden while the web view is open. The id is kept, so that returnWebView,
    // reached through callbackReturnWebview, can show the same banner again.
    if (_bannerviewid >= 0) imobile::Adsmodule::setVisibility(_bannerviewid, false);
    NativePlugin::openWebview(url);
}

void NkosPluginAndroid::returnWebView() {
    // If the banner was switched off in the meantime the id is -1 and nothing reappears.
    if (_bannerviewid >= 0) imobile::Adsmodule::setVisibility(_bannerviewid, true);
}

void NkosPluginAndroid::share(const std::string& message, const std::string& imagePath, const std::string& link) {
    std::optional<std::string> image;
    // An empty path becomes an absent one, so that Java receives null and not an empty string.
    if (!imagePath.empty()) image = imagePath;
    NativePlugin::share(link.empty() ? message : message + "\n" + link, image);
}

std::string NkosPluginAndroid::getappversion() { return NativePlugin::getAppVersionName(); }
std::string NkosPluginAndroid::getappbuildversion() { return NativePlugin::getAppVersionCode(); }
std::string NkosPluginAndroid::linkofthisapp() { return Appconfig::shared().storelink; }

// ---- ads ----

void NkosPluginAndroid::toggleAd(NKAdtype type, bool on) {
    if (type != NKAdtype_banner) return;
    kivo::Size display = on ? imobile::Adsmodule::getDisplaySize() : kivo::Size{};
    // Comes before the id is overwritten, since the old banner can't be reached afterwards.
    // Switching on twice therefore hides the first banner and shows a new one.
    if (_bannerviewid >= 0) imobile::Adsmodule::setVisibility(_bannerviewid, false);
    // The vertical position scales with the display: a height of 1000 puts the banner at 835.
    _bannerviewid = on ? imobile::Adsmodule::show(Appconfig::shared().imobilespotid, kBanneradtype, 0,
                                                  kBannerheight * display.height, true)
                       : -1;
}

void NkosPluginAndroid::showInterstitialAd(NKAdtype type) {
    if (type == NKAdtype_interstitial) NendInterstitialModule::showNADInterstitialView();
}

void NkosPluginAndroid::adstirRunvideoad() { NativePlugin::loadAdstir(); }

int NkosPluginAndroid::requestnative(kivo::RefPtr<jni::NkNativeImobileView> view, const std::string& spotid,
                                     bool imagewanted) {
    const Appconfig& config = Appconfig::shared();
    // The spot is registered before its advert is requested, on each request, since ticker lines
    // bring spots of their own.
    imobile::Adsmodule::registerSpotInline(config.imobilepublisherid, config.imobilemediaid, spotid);
    // The callback holds a plain pointer and no reference. The list behind views() keeps the view
    // alive until purge() cancels its pending request, so a view must not leave that list earlier.
    jni::NkNativeImobileView* receiver = view.get();
    view->setrequestid(imobile::Adsmodule::getNativeAdData(
        spotid, receiver, [receiver](imobile::Nativeadanswer& answer) { receiver->received(answer); },
        {.adcount = 1, .imagewanted = imagewanted}));
    // The tag is returned even if the kit refused the request; such a view just never gets an
    // advert, and a tap on it does nothing.
    return view->tag();
}

int NkosPluginAndroid::getimobilenative(const std::string& spotid) {
    // A plain view's advert must have a picture, so one is asked for.
    return requestnative(jni::NkNativeImobileView::create(), spotid, true);
}

int NkosPluginAndroid::getimobilenative(const Nkpromotextoftelopx& tickerentry) {
    // The ticker line names its own spot, and only text is shown, so no picture is requested.
    return requestnative(jni::NkNativeImobileView::create(tickerentry), tickerentry.target.detail(), false);
}

void NkosPluginAndroid::clickimobilenativead(int tag) {
    const auto& views = jni::NkNativeImobileView::views();
    auto found = std::find_if(views.begin(), views.end(), [tag](const auto& view) { return view->tag() == tag; });
    // A tag that is no longer listed, for instance after a purge, is ignored.
    if (found != views.end()) (*found)->click();
}

void NkosPluginAndroid::purgeimobileviewcache() { jni::NkNativeImobileView::purge(); }

int NkosPluginAndroid::getzucksnative(const Nkpromotextoftelopx& tickerentry) {
    // If the activity can't answer, the request goes out with an empty advertising id and a false
    // tracking flag.
    return Zucksnative::request(tickerentry, Appconfig::shared().zucksendpoint, NativePlugin::getAdvertisingId(),
                                NativePlugin::getTrackingFlag());
}

// ---- tournaments ----

void NkosPluginAndroid::startkits() {
    const Appconfig& config = Appconfig::shared();
    RankersBridge::setup(config.rankersappkey, config.rankersappid);
    RankersBridge::set_delegate(std::make_unique<RankersDelegate>());
    // Registers the banner's spot. toggleAd shows that spot without registering it, so this has to
    // run first.
    imobile::Adsmodule::registerSpotInline(config.imobilepublisherid, config.imobilemediaid, config.imobilespotid);
}

void NkosPluginAndroid::rankersupdatecompetition() {
    RankersBridge::update_competition_with_handler(std::make_shared<UpdateCompetitionHandler>());
}

void NkosPluginAndroid::rankersshowcompetition() { RankersBridge::show_competition(); }

void NkosPluginAndroid::rankerspostscore(int score) {
    // The score goes out twice, as the number and as the text to display for it.
    RankersBridge::post_score(score, rankersdisplayscore(score), std::make_shared<PostScoreHandler>());
}

void NkosPluginAndroid::rankersdisposescore() { RankersBridge::dispose_score(); }
