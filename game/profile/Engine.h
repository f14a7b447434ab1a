// Engine: the game-wide singleton next to the profile. It owns the one User, keeps the
// application's own flags and review-prompt count (document "e"), and composes the rest: it
// tells its listeners, grants the free lives when server time arrives and the login bonus, pays
// stamp-rally-1 stages into its profile, and owns the news page's watch. The rules themselves
// live in plain tables beside it (Freelives, Loginbonusrules, Stamprally1rules,
// Collectcoincatalogue, Newspagewatch); the declarations below keep the names the game calls
// them by and forward there.
//
// Sections: listener · instance · server time and lives · login bonus · stamp rally 1 ·
// collector coins · flags · review prompt · news page · persistence.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/profile/Catalogues.h"
#include "game/profile/Freelives.h"
#include "game/profile/Loginbonusrules.h"
#include "game/profile/Newspagewatch.h"
#include "game/profile/Nkdate.h"
#include "game/profile/Nkourtime.h"
#include "game/profile/Nksavable.h"
#include "game/profile/Stamprally1rules.h"
#include "game/profile/User.h"
#include "game/profile/Userproperty.h"

class Protocol_engine {
public:
    virtual ~Protocol_engine() = default;
    virtual void urltaptimesUpdated() {}
    virtual void productisavailable(const std::string& /*productid*/) {}
    virtual void worldrankingauthenticationstateupdated() {}
    virtual void achievementsloaded() {}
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
    void checkIfWeShouldReceiveTimelives() { Freelives::checkIfWeShouldReceiveTimelives(_user); }

    // --- Login bonus (Loginbonusrules; secure-store key "dailyearnings") ---
    Loginbonus checkIfWeShouldReceiveLoginBonus() {
        return Loginbonusrules::checkIfWeShouldReceiveLoginBonus(_user, getRealDate());
    }
    static int getRandomDailybonusindex() { return Loginbonusrules::getRandomDailybonusindex(); }
    static Prizes prizesfordailybonusindex(int entry) { return Loginbonusrules::prizesfordailybonusindex(entry); }
    static std::string yearAndDayFordate(const Nkdate& date) { return Loginbonusrules::yearAndDayFordate(date); }
    // Appends `text` and answers true when it is not in the list yet.
    static bool isNewElementAndInsertIfNot(const std::string& text, std::vector<std::string>& list);
    static std::string dailyearningskey() { return Loginbonusrules::dailyearningskey(); }

    // --- Stamp rally 1 (Stamprally1rules) ---
    static std::string textForStage(int stage) { return Stamprally1rules::textForStage(stage); }
    static Prizes prizesforstage(int stage) { return Stamprally1rules::prizesforstage(stage); }
    static bool wouldcompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result, int stage) {
        return Stamprally1rules::wouldcompletecurrentstamprallymissionwithresultofgame(result, stage);
    }
    Stagemissionresult trytocompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result) {
        return Stamprally1rules::trytocompletecurrentstamprallymissionwithresultofgame(_user, result);
    }

    // --- Collector coins (Collectcoincatalogue, 1..147) ---
    static int getRandomCollectcoinIndex() { return Collectcoincatalogue::draw(); }
    static std::vector<int> getAllCollectcoinIndexes() { return Collectcoincatalogue::indexes(); }
    // 0 out of range.
    static int valueForCollectcoinIndex(int index) { return Collectcoincatalogue::value(index); }
    // 1 out of range.
    static int rareForCollectcoinIndex(int index) { return Collectcoincatalogue::rarity(index); }
    static std::string title1OfCollectcoin(int index) { return Collectcoincatalogue::title1(index); }
    static std::string title2OfCollectcoin(int index) { return Collectcoincatalogue::title2(index); }
    static std::string title3OfCollectcoin(int index) { return Collectcoincatalogue::title3(index); }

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

    // --- News page (Newspagewatch; the tap times are saved in "e") ---
    void checkchangedtimeofhtmlaturl(const std::string& url) { _newspage.checkchangedtimeofhtmlaturl(url); }
    // Saves and tells the listeners when there was a change time to take.
    void storeTaptimeForUrl(const std::string& url);
    bool hasTaptimeForUrl(const std::string& url) const { return _newspage.hasTaptimeForUrl(url); }
    bool hasNewerContentForUrl(const std::string& url) const { return _newspage.hasNewerContentForUrl(url); }
    static bool changedtimeofhtml(const std::string& body, long long& milliseconds) {
        return Newspagewatch::changedtimeofhtml(body, milliseconds);
    }
    void handlenewspageanswer(const std::string& url, const kivo::HttpResponse& response) {
        _newspage.handlenewspageanswer(url, response);
    }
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
    void noteurltaptimesupdated();

    int _laststamprally = 1;
    int _lastzukan = 1;
    int _interstitialcounter = 0;
    bool _notfirstlaunch = false;
    bool _visitedprepare = false;
    bool _visitedtitle = false;
    int _reviewtick = 0;
    std::map<std::string, int> _reviewprompts;
    User _user;
    std::vector<Protocol_engine*> _listeners;
    Newspagewatch _newspage;
};
