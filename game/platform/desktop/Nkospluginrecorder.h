// A platform side for tests: it records what the game asks for, answers with what the test set,
// and keeps the secure store in memory.
//
//   auto recorder = std::make_unique<Nkospluginrecorder>();
//   Nkospluginrecorder* platform = recorder.get();
//   Nkosplugin::setinstancefortesting(std::move(recorder));
//   ... platform->calls contains "reporttoworldrankings 1200 0"
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/platform/desktop/Nkosplugindesktop.h"

// Appends a text line to `calls` for most requests instead of acting on them, and answers from
// public fields that a test sets beforehand or changes midway. Plain reads, such as safeRead,
// getcompletedachievement and isauthedtoworldrankings, leave no line. What is not overridden keeps
// the desktop behaviour: openapp, for one, ends in this class's openurl and shows up as an
// "openurl" line. The desktop's delayed answers are not scheduled from here, so a purchase, video,
// score or competition request ends with its line.
class Nkospluginrecorder : public Nkosplugindesktop {
public:
    // One line per call: the operation's name and its arguments separated by spaces.
    std::vector<std::string> calls;
    // Values as plain text, unsealed. A test may fill this directly to set up a saved state
    // without a "safeSave" line.
    std::map<std::string, std::string> store;
    // Keys whose value is there but cannot be opened (a lost key, damage); safeRead gives "".
    std::set<std::string> unreadable;

    // Answers the test may change.
    bool authed = false;
    // With 2 here a signed-in report returns 4, the desktop's result for a new best; with 1 it
    // returns 3.
    int submitcode = 0;                       // added to 2 by reporttoworldrankings when authed
    std::map<std::string, int> achievements;  // id -> 2 achieved, 1 not
    std::string appversion = TINKTINK_VERSION;
    std::map<std::string, Nkiapdetails> iapdetails;

    // Matches whole lines only and tells neither order nor count. Empty arguments keep their
    // separators, so a share of "hi" alone is "share hi" followed by two spaces.
    bool called(const std::string& line) const {
        for (const auto& c : calls) {
            if (c == line) return true;
        }
        return false;
    }

    void shutdown() override { note("shutdown"); }
    void firstlaunch(std::function<void()> fn) override {
        note("firstlaunch");
        Nkosplugindesktop::firstlaunch(std::move(fn));
    }
    void openwebview(const std::string& url) override { note("openwebview " + url); }
    void openurl(const std::string& url) override { note("openurl " + url); }
    void share(const std::string& message, const std::string& image, const std::string& link) override {
        note("share " + message + " " + image + " " + link);
    }
    void refreshads(const std::vector<Nkadset>& sets, bool remember) override {
        note("refreshads " + std::to_string(sets.size()) + (remember ? " remember" : ""));
        Nkosplugin::refreshads(sets, remember);
    }
    void toggleAd(NKAdtype type, bool on) override { note("toggleAd " + std::to_string(type) + (on ? " on" : " off")); }
    std::string getappversion() override { return appversion; }

    void authtoworldrankings() override { note("authtoworldrankings"); }
    bool isauthedtoworldrankings() override { return authed; }
    void openworldrankings(Leaderboardx board) override { note("openworldrankings " + std::to_string(board)); }
    // The line is written before the board is checked, so a refused report is recorded too. The
    // result is 0 for an unknown board and 1 when not signed in; the score is never compared.
    int reporttoworldrankings(int score, Leaderboardx board) override {
        note("reporttoworldrankings " + std::to_string(score) + " " + std::to_string(board));
        if (board != Leaderboardx_bestscore && board != Leaderboardx_totalscore) return 0;
        return authed ? 2 + submitcode : 1;
    }
    void getmyscorefromworldrankings(Leaderboardx board) override {
        note("getmyscorefromworldrankings " + std::to_string(board));
    }
    void gettopscorefromworldrankings(Leaderboardx board) override {
        note("gettopscorefromworldrankings " + std::to_string(board));
    }
    void notecompletedachievement(const std::string& id) override {
        note("notecompletedachievement " + id);
        // An empty id is noted but not stored, matching the 0 that getcompletedachievement gives
        // for it.
        if (!id.empty()) achievements[id] = 2;
    }
    int getcompletedachievement(const std::string& id) override {
        auto found = achievements.find(id);
        return id.empty() ? 0 : found == achievements.end() ? 1 : found->second;
    }

    void showInterstitialAd(NKAdtype type) override { note("showInterstitialAd " + std::to_string(type)); }
    void adstirRunvideoad() override { note("adstirRunvideoad"); }
    // Nothing is signed or credited here; a test that wants the credit can pass a signed purchase
    // to the inherited deliverpurchase.
    void buyItem(const std::string& id) override { note("buyItem " + id); }
    void refreshIapDetails() override { note("refreshIapDetails"); }
    Nkiapdetails getIapdetailsForIap(const std::string& id) override {
        auto found = iapdetails.find(id);
        return found == iapdetails.end() ? Nkiapdetails() : found->second;
    }

    void safeSave(const std::string& key, const std::string& value) override {
        // Only the key is noted; check the value in `store`. Saving does not take the key out of
        // `unreadable`.
        note("safeSave " + key);
        store[key] = value;
    }
    std::string safeRead(const std::string& key) override {
        auto found = store.find(key);
        return found == store.end() || unreadable.count(key) ? "" : found->second;
    }
    Safereadstate safeReadstate(const std::string& key, std::string& value) override {
        value = safeRead(key);
        // Tested first, so a listed key is unreadable even with no entry in `store`, and stays so
        // after safeDelete.
        if (unreadable.count(key)) return Safereadstate::unreadable;
        return store.count(key) ? Safereadstate::read : Safereadstate::absent;
    }
    void safeDelete(const std::string& key) override {
        note("safeDelete " + key);
        store.erase(key);
    }

    void rankersupdatecompetition() override { note("rankersupdatecompetition"); }
    void rankersshowcompetition() override { note("rankersshowcompetition"); }
    void rankerspostscore(int score) override { note("rankerspostscore " + std::to_string(score)); }
    void rankersdisposescore() override { note("rankersdisposescore"); }

private:
    // `calls` only grows; a test that checks one phase clears it first.
    void note(std::string line) { calls.push_back(std::move(line)); }
};
