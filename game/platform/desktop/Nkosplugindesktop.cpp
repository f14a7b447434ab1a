#include "game/platform/desktop/Nkosplugindesktop.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "game/platform/desktop/Desktopopener.h"
#include "game/platform/desktop/Zucksnative.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/shop/Purchaseledger.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/core/Clock.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"
#include "kivo/io/DocumentWriter.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Plist.h"

int candiesforproduct(const std::string& productprefix, const std::string& id) {
    const std::pair<const char*, int> products[] = {
        {"_candy_1", 24}, {"_candy_2", 50}, {"_candy_4", 105}, {"_candy_5", 212}, {"_candy_6", 328}, {"_candy_8", 552},
    };
    for (const auto& [ending, candies] : products) {
        if (id == productprefix + ending) return candies;
    }
    return -1;
}

Nkosplugindesktop::Nkosplugindesktop() { setAdstirvideoavailable(Appconfig::shared().desktopteststore); }

Nkosplugindesktop::~Nkosplugindesktop() {
    if (kivo::Director* director = kivo::Director::peekInstance())
        director->getScheduler()->unscheduleAllForTarget(this);
}

namespace {

Nkosplugindesktop::Journal& journal() {
    static Nkosplugindesktop::Journal installed;
    return installed;
}

}  // namespace

void Nkosplugindesktop::setjournal(Journal installed) { journal() = std::move(installed); }

std::string Nkosplugindesktop::drawtoken() {
    if (journal().draw) return journal().draw("token", [] { return Purchaseledger::newtoken(); });
    return Purchaseledger::newtoken();
}

void Nkosplugindesktop::answerlater(const std::string& name, std::vector<std::string> args,
                                    std::function<void()> finish) {
    kivo::Director* director = kivo::Director::peekInstance();
    if (!director) return;
    director->getScheduler()->schedule(
        [name, args = std::move(args), finish](float) {
            if (journal().callback) journal().callback(name, args);
            finish();
        },
        this, 0, 0, 0, false, "answer" + std::to_string(++_answers));
}

Nkiapdetails Nkosplugindesktop::getIapdetailsForIap(const std::string& id) {
    // No store: no product ever has details, as with a phone's store that never answers.
    if (!Appconfig::shared().desktopteststore) return {};
    // Yen prices of the six products, in candy order ("¥": the game font has no full-width yen).
    const std::pair<int, const char*> prices[] = {{24, "¥120"},  {50, "¥240"},    {105, "¥480"},
                                                  {212, "¥960"}, {328, "¥1,480"}, {552, "¥2,400"}};
    int candies = candiesForIap(id);
    for (const auto& [count, price] : prices) {
        if (count == candies) return Nkiapdetails("キャンディ" + Nkkivohelper::commafy(count) + "個", price);
    }
    return {};
}

void Nkosplugindesktop::buyItem(const std::string& id) {
    if (!Appconfig::shared().desktopteststore) return;
    Signedpurchase purchase = desktopstore().sell(id, drawtoken());
    answerlater("purchase", {purchase.data}, [this, purchase] { deliverpurchase(purchase); });
}

Desktopstore Nkosplugindesktop::desktopstore() {
    return Desktopstore(kivo::FileUtils::getInstance()->getWritablePath());
}

bool Nkosplugindesktop::deliverpurchase(const Signedpurchase& purchase) {
    const std::string& configured = Appconfig::shared().storepublickey;
    std::string productid, token;
    if (!Desktopstore::verify(purchase, configured.empty() ? desktopstore().publickey() : configured, productid,
                              token)) {
        return false;
    }
    return Purchaseledger::creditpurchase(productid, token);
}

int Nkosplugindesktop::getzucksnative(const Nkpromotextoftelopx& tickerentry) {
    return Zucksnative::request(tickerentry, Appconfig::shared().zucksendpoint, "", false);
}

void Nkosplugindesktop::adstirRunvideoad() {
    if (!Appconfig::shared().desktopteststore) return;
    std::string token = drawtoken();
    answerlater("video", {token}, [token] { Purchaseledger::creditvideoreward(kVideoreward, token); });
}

void Nkosplugindesktop::rankersupdatecompetition() {
    if (!Appconfig::shared().desktoptournaments) return;
    // The game's clock, so that a journal holds it and a test can set it.
    std::time_t now = static_cast<std::time_t>(kivo::Clock::wallSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    std::string endtime = competitionendtime(std::mktime(&local));
    answerlater("competitionavailable", {endtime}, [this, endtime] { notecompetitionavailable(endtime); });
}

void Nkosplugindesktop::rankersshowcompetition() {
    if (Appconfig::shared().desktoptournaments)
        answerlater("startcompetitiongame", {}, [this] { notestartcompetitiongame(); });
}

void Nkosplugindesktop::firstlaunch(std::function<void()> fn) {
    if (fn) fn();
}

std::string Nkosplugindesktop::getappversion() { return TINKTINK_VERSION; }
std::string Nkosplugindesktop::getappbuildversion() { return TINKTINK_BUILD_NUMBER; }
std::string Nkosplugindesktop::linkofthisapp() { return Appconfig::shared().storelink; }

namespace {

bool knownboard(Leaderboardx board) { return board == Leaderboardx_bestscore || board == Leaderboardx_totalscore; }

}  // namespace

// The desktop's ranking is a ranking of one player kept in the profile: a score is taken
// without a sign-in, and its submit code says whether it beats the player's best so far (2) or
// not (1), so a first play with a score is a new best here as it is on a phone's service.
int Nkosplugindesktop::reporttoworldrankings(int score, Leaderboardx board) {
    if (!knownboard(board)) return 0;
    User* user = Engine::sharedInstance()->user();
    bool best = user->hasScoreOfLeaderboard(board) ? score > user->getScoreOfLeaderboard(board) : score > 0;
    return 2 + (best ? 2 : 1);
}

// Both answer from the player's own best, through the path a failed request takes on a phone
// (the profile shows its local best); nothing is shown before a first play.
void Nkosplugindesktop::getmyscorefromworldrankings(Leaderboardx board) {
    if (!knownboard(board)) return;
    answerlater("myscorefailed", {std::to_string(board)},
                [board] { Engine::sharedInstance()->user()->noteuserworldscorefailed(board); });
}

void Nkosplugindesktop::gettopscorefromworldrankings(Leaderboardx board) {
    if (!knownboard(board)) return;
    answerlater("topscore", {std::to_string(board)}, [board] {
        User* user = Engine::sharedInstance()->user();
        if (user->hasScoreOfLeaderboard(board)) {
            user->notetopworldscore("¥" + Nkkivohelper::commafy(user->getScoreOfLeaderboard(board)));
        }
    });
}

int Nkosplugindesktop::candiesForIap(const std::string& id) {
    return candiesforproduct(Appconfig::shared().productprefix, id);
}

Securestore Nkosplugindesktop::securestore() { return Securestore(kivo::FileUtils::getInstance()->getWritablePath()); }

void Nkosplugindesktop::safeSave(const std::string& key, const std::string& value) { securestore().save(key, value); }
std::string Nkosplugindesktop::safeRead(const std::string& key) { return securestore().read(key); }

Nkosplugin::Safereadstate Nkosplugindesktop::safeReadstate(const std::string& key, std::string& value) {
    switch (securestore().readstate(key, value)) {
        case Securestore::State::absent: return Safereadstate::absent;
        case Securestore::State::read: return Safereadstate::read;
        case Securestore::State::unreadable: break;
    }
    return Safereadstate::unreadable;
}

void Nkosplugindesktop::safeDelete(const std::string& key) { securestore().remove(key); }

void Nkosplugindesktop::openurl(const std::string& url) { Desktopopener::open(url); }
void Nkosplugindesktop::openwebview(const std::string& url) { Desktopopener::showinview(url); }

std::string Nkosplugindesktop::sharefolder() { return kivo::FileUtils::getInstance()->getWritablePath() + "shared/"; }

void Nkosplugindesktop::share(const std::string& message, const std::string& imagePath, const std::string& link) {
    namespace fs = std::filesystem;
    // One folder per share, named by the wall clock in milliseconds (and a counter, should two
    // shares fall into one millisecond), so an earlier share is never overwritten.
    auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    fs::path folder;
    std::error_code failed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        folder =
            fs::path(sharefolder()) / (std::to_string(now.count()) + (attempt ? "-" + std::to_string(attempt) : ""));
        if (fs::create_directories(folder, failed)) break;
        folder.clear();
    }
    if (folder.empty()) {
        std::fprintf(stderr, "tinktink: could not make a folder for sharing under %s\n", sharefolder().c_str());
        return;
    }
    std::string text = message + (link.empty() ? "" : "\n" + link) + "\n";
    bool saved = kivo::FileUtils::getInstance()->writeStringToFile(text, (folder / "message.txt").string());
    if (!imagePath.empty()) {
        saved = fs::copy_file(imagePath, folder / fs::path(imagePath).filename(), failed) && saved;
    }
    _lastsharedfolder = folder.string();
    // Sharing on the desktop ends here: the player picks the files up from this folder.
    std::fprintf(stderr, saved ? "tinktink: shared to %s\n" : "tinktink: shared only in part to %s\n",
                 _lastsharedfolder.c_str());
}

std::string Nkosplugindesktop::achievementspath() {
    return kivo::FileUtils::getInstance()->getWritablePath() + "achievements.plist";
}

namespace {

// The achievements as last handed to the document writer (off the main thread like every document).
kivo::ValueMap achievedids() {
    std::string text;
    kivo::FileUtils::readDocument(Nkosplugindesktop::achievementspath(), &text);
    return kivo::plist::parseMap(text);
}

}  // namespace

void Nkosplugindesktop::notecompletedachievement(const std::string& id) {
    if (id.empty()) return;
    kivo::ValueMap achieved = achievedids();
    if (achieved.count(id)) return;
    achieved[id] = kivo::Value(true);
    kivo::DocumentWriter::shared().writeText(achievementspath(), kivo::plist::serialize(kivo::Value(achieved)));
}

int Nkosplugindesktop::getcompletedachievement(const std::string& id) {
    if (id.empty()) return 0;
    return achievedids().count(id) ? 2 : 1;
}
