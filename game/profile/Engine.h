// Engine: the game-wide singleton next to the profile. It owns the one User, holds the rules data
// that is not about the player (stamp rally 1, collector coins, login bonus), grants the login
// bonus and the free lives due by server time, keeps the application's own flags (document "e")
// and watches the news page for changes.
//
// Sections: listener and result records · instance · server time and lives · login bonus ·
// stamp rally 1 · collector coins · flags · review prompt · news page · persistence.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/profile/Nkdate.h"
#include "game/profile/Nkourtime.h"
#include "game/profile/Nksavable.h"
#include "game/profile/User.h"
#include "game/profile/Userproperty.h"

class Resultofgame;
namespace kivo {
struct HttpResponse;
}

class Protocol_engine {
public:
    virtual ~Protocol_engine() = default;
    virtual void urltaptimesUpdated() {}
    virtual void productisavailable(const std::string& /*productid*/) {}
    virtual void worldrankingauthenticationstateupdated() {}
    virtual void achievementsloaded() {}
};

struct Loginbonus {
    bool got = false;
    Prizes prizes;
};

struct Stagemissionresult {
    // 0 not cleared, 1 cleared now, 2 the whole rally was already cleared.
    int status = 0;
    Prizes prizes;
};

class Engine : public Nksavable, public Protocol_nkourtime {
public:
    // Built on first use: the profile (defaults, starter my-coins, "u"), then "e", then the
    // registration with the server clock.
    static Engine* sharedInstance();
    // Drops the instance (and the profile in it); the next sharedInstance() loads again. Tests only.
    static void resetfortesting();

    User* user() { return &_user; }

    void addListener(Protocol_engine* listener);
    void removeListener(Protocol_engine* listener);
    void noteproductisavailable(const std::string& productid);
    void noteworldrankingauthenticationstateupdated();
    void noteachievementsloaded();

    // --- Server time and lives ---
    // Not valid while no server offset is held.
    Nkdate getRealDate();
    void updatedRealtime() override;
    void lostRealtime() override {}
    void failedGettingTime() override {}
    void checkIfWeShouldReceiveTimelives();

    // --- Login bonus (secure-store key "dailyearnings") ---
    Loginbonus checkIfWeShouldReceiveLoginBonus();
    // 1..14 by weight.
    static int getRandomDailybonusindex();
    static Prizes prizesfordailybonusindex(int entry);
    // "%Y-%m-%d" in local time; "" for a date that is not valid.
    static std::string yearAndDayFordate(const Nkdate& date);
    // Appends `text` and answers true when it is not in the list yet.
    static bool isNewElementAndInsertIfNot(const std::string& text, std::vector<std::string>& list);
    static std::string dailyearningskey() { return "dailyearnings"; }

    // --- Stamp rally 1 (60 stages) ---
    // "" for 61, "?" for other numbers outside 1..60.
    static std::string textForStage(int stage);
    static Prizes prizesforstage(int stage);
    static bool wouldcompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result, int stage);
    // At most one stage per game.
    Stagemissionresult trytocompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result);

    // --- Collector coins (1..147) ---
    static int getRandomCollectcoinIndex();
    static std::vector<int> getAllCollectcoinIndexes();
    // 0 out of range.
    static int valueForCollectcoinIndex(int index);
    // 1 out of range.
    static int rareForCollectcoinIndex(int index);
    static std::string title1OfCollectcoin(int index);
    static std::string title2OfCollectcoin(int index);
    static std::string title3OfCollectcoin(int index);

    // --- Flags (every setter saves) ---
    bool isFirstLaunch() const { return !_notfirstlaunch; }
    void setIsNotFirstLaunch();
    bool visitedPrepare() const { return _visitedprepare; }
    void setVisitedPrepare();
    bool visitedTitle() const { return _visitedtitle; }
    void setVisitedTitle();
    int laststamprally() const { return _laststamprally; }
    void setLaststamprally(int rally);
    int lastzukan() const { return _lastzukan; }
    void setLastzukan(int zukan);
    // The new count.
    int addToInterstitialCounter();
    void resetInterstitialCounter();
    int interstitialcounter() const { return _interstitialcounter; }

    // True on every 31st call, at most twice per app version.
    bool increaseReviewTickCountWithVersion(const std::string& version);

    // --- News page ---
    void checkchangedtimeofhtmlaturl(const std::string& url);
    void storeTaptimeForUrl(const std::string& url);
    bool hasTaptimeForUrl(const std::string& url) const;
    bool hasNewerContentForUrl(const std::string& url) const;
    // The change time (ms since the epoch) of a page body, false when the page has none.
    static bool changedtimeofhtml(const std::string& body, long long& milliseconds);
    void handlenewspageanswer(const std::string& url, const kivo::HttpResponse& response);
    static std::string helpurl();

    // --- Persistence (document "e") ---
    void save() const;
    void load();
    kivo::ValueMap dic() const override;
    void applyDic(const kivo::ValueMap& dic) override;
    static const char* filename() { return "e"; }

    ~Engine() override;

private:
    Engine();
    template <class Call>
    void notifyall(Call call);

    std::map<std::string, kivo::Value> _taptimes;
    int _laststamprally = 1;
    int _lastzukan = 1;
    int _interstitialcounter = 0;
    bool _notfirstlaunch = false;
    bool _visitedprepare = false;
    bool _visitedtitle = false;
    int _reviewtick = 0;
    std::map<std::string, int> _reviewprompts;
    User _user;
    std::map<std::string, kivo::Value> _latestchangetimes;
    std::vector<Protocol_engine*> _listeners;
    // Answers of page requests check it, so none reaches a dropped instance.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
