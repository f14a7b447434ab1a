// User: the one player profile, reached as Engine::sharedInstance()->user().
//
// Sections: result records · listeners · properties · free-life timer · collections ·
// rankings · stamp rallies · my-coins · persistence.
//
// Every operation that changes the profile saves the document "u" before it returns, except
// setmycoinlevel and addxptomycoin without its save flag, whose callers save, and except inside
// a Profilechange, which gathers every save into one. What was paid once and must never be paid
// again (stamp-rally-2 rewards, login bonus days, purchase tokens) is recorded in the platform's
// secure store and mirrored here, in the same save as the payment (Paidrecord).
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/platform/Leaderboardx.h"
#include "game/profile/Nkdate.h"
#include "game/profile/Nksavable.h"
#include "game/profile/Nkvariable.h"
#include "game/profile/Userproperty.h"

struct Stamprally2reward {
    bool got = false;
    int mission = 0;
    Prizes prizes;
};

// What a gacha draw gave.
struct Newmycoin {
    int index = 0;
    bool wasowned = false;
    int levelbefore = 0;
    int levelafter = 0;
};

class User : public Nksavable {
public:
    // A new profile: 0 coins, 10 candies, 5 free lives, stamp rally 1 at stage 1, the starter
    // my-coins 5, 12 and 64 at level 1 with 5 in use. Engine loads "u" over it.
    User();

    // --- Listeners (not owned; called in the order added) ---
    void addListener(Protocol_user* listener);
    void removeListener(Protocol_user* listener);

    // --- Properties ---
    int getProperty(Userproperty property) const;
    // Clamped into the property's range unless `unclamped` (bought candies only). Setting the
    // value it already has notifies nobody and writes nothing.
    void setProperty(Userproperty property, int value, bool unclamped = false);
    // get + amount + set without overflow: the sum saturates at the property's limits (or,
    // unclamped, at the limits of an int) however large either side is.
    void addtoproperty(Userproperty property, int amount, bool unclamped = false);
    // Adds every amount above 0 (each addition saves, unless inside a Profilechange).
    void payprizes(const Prizes& prizes);
    // -1 outside 1..8.
    static int maxofproperty(Userproperty property);
    static int minofproperty(Userproperty property);
    // "?" outside 1..8.
    static std::string textforproperty(Userproperty property, bool longlabel);
    // "枚" for coins, "個" otherwise.
    static std::string counterforproperty(Userproperty property);
    // "コイン3000枚、キャンディ1個": the entries above 0, in key order.
    static std::string prizestostring(const Prizes& prizes);

    // --- Free-life timer (server time) ---
    static double timelifeinterval() { return 600.0; }
    Nkdate nextfreelife() const { return _nextfreelife; }
    void startLifetimerifneeded();
    void setFiredateCurrentOrNewIfNotExisting();
    // Next free life = d + 600 s; a not-valid d means now (server time), and without server
    // time nothing changes.
    void masterSetLifeReceiveStamp(const Nkdate& d);
    void unsettimestampwhentoreceivelife();

    // --- Collections ---
    void addcollectcoinindex(int index, int count);
    bool iscollectcoincollected(int index) const;
    // Number of different collector coins with a count of at least 1.
    int collectedcollectcoincount() const;
    int collectcoincount(int index) const;
    void addcoinclearcountsbyvalue(const std::unordered_map<int, int>& countsbyvalue);
    int totalcoincount() const;
    int coinclearcountforvalue(int value) const;
    bool hasViewedCollectcoinInZukan(int index) const;
    void setViewedCollectcoinInZukan(int index);
    bool hasViewedMycoinInZukan(int index) const;
    void setViewedMycoinInZukan(int index);

    // --- Rankings ---
    bool hasScoreOfLeaderboard(Leaderboardx board) const;
    int getScoreOfLeaderboard(Leaderboardx board) const;
    void setLocalScore(Leaderboardx board, int score);
    void reporttolocalrankingsifbetterthanexisting(int score, Leaderboardx board);
    // 1 not signed in is answered from the local best: 2 none, 3 not beaten, 4 a new best.
    // Signed in: 2 plus the platform's submission code; 0 for an unknown board.
    int reportscore(int score, Leaderboardx board);
    void reportlocalscorestoworldrankingsifbetterthanthisworldscoreforleaderboard(int worldscore, Leaderboardx board);
    // The platform side's answers.
    void noteuserworldscore(Leaderboardx board, const std::string& text, int score, const Nkvariable& rank);
    void noteuserworldscorefailed(Leaderboardx board);
    void notetopworldscore(const std::string& text);

    // --- Stamp rallies ---
    bool clearedstamprally1() const;
    static std::vector<int> allstamprally2missionindexes();
    // "" outside 1..30.
    static std::string titleforstamprally2missionindex(int mission);
    // All amounts 0 outside 1..30.
    static Prizes prizesforstamprally2mission(int mission);
    // "" outside 1..30.
    static std::string achievementidentifierforrally2mission(int mission);
    // The 30 achievement ids in mission order (configuration); a list of another length is
    // ignored. Without a setting, local ids of the desktop build are used.
    static void setstamprally2achievementidentifiers(const std::vector<std::string>& ids);
    void noteCompletedStamprally2mission(int mission);
    // The platform's state of the mission's achievement: 2 achieved, 1 not, 0 unknown.
    int getCompletedStamprally2mission(int mission) const;
    bool didclearallstamprally2missions() const;
    static std::string safestamprally2key() { return "stamprally2"; }
    std::vector<int> rewardhistoryforstamprally2() const;
    bool gotstamprally2rewardformission(int mission) const;
    void getstamprally2rewardformission(int mission);
    // Pays the first completed mission whose reward was not received yet; got = false if none.
    Stamprally2reward trytogetrewardsforstamprally2mission();

    // --- My-coins (catalogue lookups answer 1, or "?", out of range) ---
    static int skillOfMycoin(int index);
    static int maxlevelformycoin(int index);
    static int rareindexformycoin(int index);
    static std::vector<int> allmycoinindexes();
    static std::string title1OfMycoin(int index);
    static std::string title2OfMycoin(int index);
    static std::string title3OfMycoin(int index);
    static std::string titleOfMycoin(int index);

    int mycoin() const { return _mycoin; }
    void setCurrentMycoin(int index);
    // 0 when not owned.
    int levelForMycoin(int index) const;
    bool ownsmycoin(int index) const { return _mycoinlevels.count(index) != 0; }
    std::vector<int> ownedmycoinindexes() const;
    int xpForMycoin(int index) const;
    // Total experience needed to be at `level`; 0 outside 2..30.
    static int xprequiredformycoinlevel(int level);
    // Total experience of the level `offset` above the coin's level; 0 above its maximum.
    int xpNeededForLevelOfMycoin(int index, int offset) const;
    // Clamped to 1..maximum; reports the level missions 24..28 reached. Does not save.
    void setmycoinlevel(int index, int level);
    void addxptomycoin(int index, int xp, bool save);
    void addxptocurrentmycoin(int xp, bool save);
    void checkformycoinswaitingtoreachtoplevel();
    static int coinsNeededToBuyRandomMycoin() { return 20000; }
    // Draws a my-coin by weight; an owned one gains 30,000 experience, a new one comes at level 1.
    Newmycoin addRandomNewMycoin();

    // --- Paid records: the profile's copy of what the secure store records as paid ---
    // The marks of one record ("stamprally2", "dailyearnings", "creditedtokens"), oldest first.
    const std::vector<std::string>& paidmarks(const std::string& record) const;
    // Adds the mark once, keeping the newest `keep` (0: all); saves.
    void addpaidmark(const std::string& record, const std::string& mark, size_t keep = 0);

    // --- Persistence (document "u") ---
    void save() const;
    void load();
    kivo::ValueMap dic() const override;
    void applyDic(const kivo::ValueMap& dic) override;
    static const char* filename() { return "u"; }

private:
    friend class Profilechange;
    template <class Call>
    void notifyall(Call call);

    // Profilechanges open, and whether a save was asked for inside them.
    mutable int _held = 0;
    mutable bool _savewanted = false;
    std::map<std::string, std::vector<std::string>> _paidmarks;

    std::vector<Protocol_user*> _listeners;
    int _mycoin = 0;
    std::unordered_map<int, int> _collectcoins;
    std::unordered_map<int, int> _coinclearcounts;
    std::map<Leaderboardx, int> _localbest;
    std::map<int, int> _mycoinxp;
    std::vector<int> _viewedmycoins;
    std::vector<int> _viewedcollectcoins;
    std::map<Userproperty, int> _properties;
    Nkdate _nextfreelife;
    std::map<int, int> _mycoinlevels;
};

// Gathers every save of the profile while it lives into one write of "u" when the outermost one
// ends: whatever pays and whatever records that it paid (a reward and its mark, a draw and its
// price, a whole pay-out) reach the disk together or not at all.
class Profilechange {
public:
    explicit Profilechange(User& user);
    ~Profilechange();
    Profilechange(const Profilechange&) = delete;
    Profilechange& operator=(const Profilechange&) = delete;

private:
    User& _user;
};
