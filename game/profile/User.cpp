/*
 * Keeps one player's progress in memory and turns changes to it into listener calls, saves and
 * reports to the platform. Property changes during play go through setProperty, which clamps,
 * stores, notifies and saves in that order; the constructor and applyDic fill the fields directly
 * instead. Collecting coins, levelling my-coins and gacha draws report stamp rally 2 missions as
 * they happen, while trytogetrewardsforstamprally2mission later matches the platform's achieved
 * missions against the paid marks and pays what is owed. Everything written to disk passes through
 * save, which an open Profilechange holds back until the outermost one ends. dic and applyDic are
 * the two halves of the stored format and must agree on its keys.
 */
#include "game/profile/User.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Catalogues.h"
#include "game/profile/Nkourtime.h"
#include "game/profile/Paidrecord.h"
#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"

namespace {

// Both limits are inclusive. The long label goes into prize sentences through prizestostring.
struct Propertyrow {
    int minimum;
    int maximum;
    const char* longlabel;
    const char* shortlabel;
};

// Userproperty 1..8.
const std::array<Propertyrow, 8> propertyrows = {{
    {0, 99999999, "コイン", "💰"},
    {0, 9999, "キャンディ", "🍬"},
    {0, 5, "ライフ", "💜"},
    {0, 999, "ライフ", "💚"},
    {0, 99999999, "?", "?"},
    {1, 61, "?", "?"},
    {1, 60, "?", "?"},
    {0, 2147483647, "?", "?"},
}};

// Property numbers start at 1 and the table at 0, so property 1 reads row 0 and property 8 reads
// row 7. Outside that range the answer is nullptr, which callers must test: setProperty then
// stores the value without clamping it.
const Propertyrow* rowfor(Userproperty property) {
    int index = static_cast<int>(property);
    return index >= 1 && index <= 8 ? &propertyrows[index - 1] : nullptr;
}

// A mission has no number of its own in the row: its number is its position plus 1.
struct Rally2mission {
    const char* title;
    int coins;
    int candies;
    int livespaid;
};

// The order is part of the stored data, because paid marks and achievement ids refer to missions
// by number. Moving a row would also break the constants below: the fifth row, the gacha one, must
// stay mission 5, the collector coin rows 14 to 23 and the level rows 24 to 28.
const std::array<Rally2mission, 30> rally2missions = {{
    {"\"ティンクティンク\"しよう！", 3000, 0, 0},
    {"両替をしよう！", 5000, 0, 0},
    {"キャンディをコインと交換しよう！", 2000, 1, 0},
    {"キャンディをライフと交換しよう！", 2000, 1, 0},
    {"ガチャをまわそう！", 0, 0, 1},
    {"スコア50,000円を超えよう！", 10000, 0, 0},
    {"スコア70,000円を超えよう！", 20000, 0, 0},
    {"スコア80,000円を超えよう！", 20000, 0, 0},
    {"スコア100,000円を超えよう！", 0, 10, 0},
    {"1ゲームで500円玉を6枚消そう！", 0, 0, 1},
    {"1ゲームで500円玉を7枚消そう！", 0, 0, 1},
    {"1ゲームで500円玉を8枚消そう！", 10000, 0, 0},
    {"1ゲームで500円玉を9枚消そう！", 20000, 0, 0},
    {"コレクターコインを10枚集めよう！", 0, 0, 1},
    {"コレクターコインを20枚集めよう！", 5000, 0, 0},
    {"コレクターコインを30枚集めよう！", 10000, 0, 0},
    {"コレクターコインを40枚集めよう！", 5000, 0, 0},
    {"コレクターコインを50枚集めよう！", 0, 2, 0},
    {"コレクターコインを60枚集めよう！", 10000, 0, 0},
    {"コレクターコインを70枚集めよう！", 15000, 0, 0},
    {"コレクターコインを80枚集めよう！", 10000, 0, 0},
    {"コレクターコインを90枚集めよう！", 20000, 0, 0},
    {"コレクターコインを100枚集めよう！", 0, 0, 5},
    {"マイコインのLEVELを5にしよう！", 0, 0, 1},
    {"マイコインのLEVELを10にしよう！", 0, 1, 0},
    {"マイコインのLEVELを20にしよう！", 30000, 0, 0},
    {"マイコインのLEVELを25にしよう！", 0, 0, 1},
    {"マイコインのLEVELを30にしよう！", 0, 5, 0},
    {"成績を自慢しよう！", 3000, 0, 0},
    {"スタッフリストを見よう！", 0, 0, 1},
}};

// Must match the number of rows written above. The array would fill a missing row with a null
// title, and titleforstamprally2missionindex cannot build a string from null.
constexpr int rally2missioncount = 30;
// Reported by addRandomNewMycoin after each draw.
constexpr int missiongacha = 5;
// Missions 14..23: 10, 20, ... 100 different collector coins.
constexpr int missionfirstcollectcoins = 14;

std::vector<std::string> defaultachievementids() {
    // Local ids of the desktop build; a real build sets the platform's ids. Each is 18
    // characters and all share their first 12, like the platform's own.
    std::vector<std::string> ids;
    for (int mission = 1; mission <= rally2missioncount; ++mission) {
        char id[32];
        std::snprintf(id, sizeof id, "tinktinkach_mis%03d", mission);
        ids.push_back(id);
    }
    // The list ends with an empty entry, as the platform's list does.
    ids.emplace_back();
    return ids;
}

// Built on first use and then shared by every User in the process. It is returned by reference so
// that setstamprally2achievementidentifiers can replace the contents in place.
std::vector<std::string>& achievementids() {
    static std::vector<std::string> ids = defaultachievementids();
    return ids;
}

// Total experience per level 2..30.
constexpr std::array<int, 29> xptable = {
    3000,   9000,    18000,   22000,   30000,   40000,   55000,   70000,   90000,   125000,
    170000, 220000,  275000,  335000,  400000,  480000,  570000,  670000,  770000,  870000,
    980000, 1100000, 1220000, 1350000, 1500000, 1670000, 1850000, 2040000, 2250000,
};

// Level missions: (mission, level reached).
constexpr std::array<std::pair<int, int>, 5> levelmissions = {{{24, 5}, {25, 10}, {26, 20}, {27, 25}, {28, 30}}};

// Bounds of what a damaged or edited "pm" may bring in: more marks, or longer ones, than play
// ever writes are not ours.
constexpr size_t maxpaidmarks = 1000;
constexpr size_t maxpaidmarklength = 256;

// Adds in 64 bits, where two ints cannot overflow, and then cuts back to int. 2147483000 + 1000
// gives 2147483647 instead of wrapping to a negative number.
int saturatingsum(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

// Writes the properties directly, since setProperty would save, and a save here would replace a
// stored profile with the starting values before it was loaded. setmycoinlevel is fine to use
// because it leaves saving to its caller, and level 1 is below every level mission.
User::User() {
    _properties[Userproperty::coins] = 0;
    _properties[Userproperty::livesfree] = 5;
    _properties[Userproperty::candies] = 10;
    _properties[Userproperty::stamprally1stage] = 1;
    _properties[Userproperty::stamprally1shownstage] = 1;
    for (int starter : {5, 12, 64}) setmycoinlevel(starter, 1);
    _mycoin = 5;
}

template <class Call>
void User::notifyall(Call call) {
    // A listener may remove itself (or another) while being told.
    std::vector<Protocol_user*> listeners = _listeners;
    // Walks the copy but checks each pointer against the live list first, so a listener removed
    // during this round, perhaps already destroyed, is not called. One added during the round is
    // not in the copy and hears only the next event.
    for (Protocol_user* listener : listeners) {
        if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) call(listener);
    }
}

// A listener already registered is not added twice, so one event reaches it once and a single
// removeListener is enough.
void User::addListener(Protocol_user* listener) {
    if (listener && std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end())
        _listeners.push_back(listener);
}

void User::removeListener(Protocol_user* listener) {
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

// --- Properties ---

int User::getProperty(Userproperty property) const {
    auto found = _properties.find(property);
    return found == _properties.end() ? 0 : found->second;
}

// Clamping comes before the comparison, so a value beyond the limit counts as no change when the
// property already sits at that limit: setting coins to 100000000 while they are at 99999999 does
// nothing.
void User::setProperty(Userproperty property, int value, bool unclamped) {
    if (!unclamped) {
        if (const Propertyrow* row = rowfor(property)) value = std::clamp(value, row->minimum, row->maximum);
    }
    // A property never written reads 0, so setting it to 0 changes nothing either.
    if (getProperty(property) == value) return;
    // Stored before anyone is told, so a listener that calls getProperty sees the new value. The
    // follow-ups below come last because they work from the stored state: the life timer reads the
    // life count again, and the score report may write a new local best.
    _properties[property] = value;
    notifyall([property](Protocol_user* listener) { listener->userPropertyUpdated(property); });
    save();
    if (property == Userproperty::livesfree) {
        startLifetimerifneeded();
    } else if (property == Userproperty::totalscore) {
        reportscore(value, Leaderboardx_totalscore);
    }
}

// Two limits apply in turn: the sum first saturates as an int, then setProperty clamps it to the
// property's range. With 9990 candies, adding 20 gives 10010 and stores 9999, unless the call is
// unclamped.
void User::addtoproperty(Userproperty property, int amount, bool unclamped) {
    setProperty(property, saturatingsum(getProperty(property), amount), unclamped);
}

// Zero entries are normal here, since prizesforstamprally2mission lists coins, candies and paid
// lives even when a mission gives just one of them.
void User::payprizes(const Prizes& prizes) {
    for (const auto& [property, amount] : prizes) {
        if (amount > 0) addtoproperty(property, amount);
    }
}

int User::maxofproperty(Userproperty property) {
    const Propertyrow* row = rowfor(property);
    return row ? row->maximum : -1;
}

int User::minofproperty(Userproperty property) {
    const Propertyrow* row = rowfor(property);
    return row ? row->minimum : -1;
}

std::string User::textforproperty(Userproperty property, bool longlabel) {
    const Propertyrow* row = rowfor(property);
    if (!row) return "?";
    return longlabel ? row->longlabel : row->shortlabel;
}

std::string User::counterforproperty(Userproperty property) { return property == Userproperty::coins ? "枚" : "個"; }

std::string User::prizestostring(const Prizes& prizes) {
    std::vector<std::string> parts;
    for (const auto& [property, amount] : prizes) {
        if (amount <= 0) continue;
        parts.push_back(textforproperty(property, true) + std::to_string(amount) + counterforproperty(property));
    }
    return Nkkivohelper::implode(parts, "、");
}

// --- Free-life timer ---

void User::startLifetimerifneeded() {
    // Runs after each change of the free lives, and a countdown already running is kept. If a life
    // is lost at second 1000, the next one is due at 1600; losing another at 1200 leaves 1600 in
    // place. Reaching the maximum clears the due time.
    if (getProperty(Userproperty::livesfree) < maxofproperty(Userproperty::livesfree)) {
        setFiredateCurrentOrNewIfNotExisting();
    } else {
        unsettimestampwhentoreceivelife();
    }
}

void User::setFiredateCurrentOrNewIfNotExisting() {
    if (_nextfreelife.isvalid()) return;
    // The empty date asks masterSetLifeReceiveStamp to count from the current server time. If that
    // is not known, the due time stays unset and a later call tries again.
    masterSetLifeReceiveStamp(Nkdate());
}

void User::masterSetLifeReceiveStamp(const Nkdate& d) {
    Nkdate from = d;
    // Engine::getRealDate is the server clock's real time; asked directly so that this also
    // works while Engine builds the profile.
    if (!from.isvalid()) from = Nkourtime::sharedInstance()->dateReal();
    if (!from.isvalid()) return;
    _nextfreelife = Nkdate(from.seconds() + timelifeinterval());
    save();
}

void User::unsettimestampwhentoreceivelife() {
    _nextfreelife = Nkdate();
    save();
}

// --- Collections ---

void User::addcollectcoinindex(int index, int count) {
    // A coin seen for the first time starts from 0, which operator[] inserts.
    _collectcoins[index] = saturatingsum(_collectcoins[index], count);
    int collected = collectedcollectcoincount();
    // Reports each threshold already reached, not just the one crossed now: 25 different coins
    // report missions 14 and 15 on every call. Repeating them lets a report that did not get
    // through earlier be made again.
    for (int k = 0; k < 10; ++k) {
        if (collected >= 10 * (k + 1)) noteCompletedStamprally2mission(missionfirstcollectcoins + k);
    }
    save();
}

bool User::iscollectcoincollected(int index) const { return collectcoincount(index) >= 1; }

int User::collectcoincount(int index) const {
    auto found = _collectcoins.find(index);
    return found == _collectcoins.end() ? 0 : found->second;
}

// Counts entries instead of using the map's size, because a stored count of 0 can be present, for
// instance when applyDic raises a negative one to 0.
int User::collectedcollectcoincount() const {
    return static_cast<int>(
        std::count_if(_collectcoins.begin(), _collectcoins.end(), [](const auto& entry) { return entry.second >= 1; }));
}

void User::addcoinclearcountsbyvalue(const std::unordered_map<int, int>& countsbyvalue) {
    for (const auto& [value, count] : countsbyvalue)
        _coinclearcounts[value] = saturatingsum(_coinclearcounts[value], count);
    save();
}

int User::totalcoincount() const {
    long long total = 0;
    // Summed in 64 bits and cut to int at the end, as several large counts together can exceed an
    // int.
    for (const auto& entry : _coinclearcounts) total += entry.second;
    return static_cast<int>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
}

int User::coinclearcountforvalue(int value) const {
    auto found = _coinclearcounts.find(value);
    return found == _coinclearcounts.end() ? 0 : found->second;
}

bool User::hasViewedCollectcoinInZukan(int index) const {
    return std::find(_viewedcollectcoins.begin(), _viewedcollectcoins.end(), index) != _viewedcollectcoins.end();
}

void User::setViewedCollectcoinInZukan(int index) {
    if (hasViewedCollectcoinInZukan(index)) return;
    _viewedcollectcoins.push_back(index);
    save();
}

bool User::hasViewedMycoinInZukan(int index) const {
    return std::find(_viewedmycoins.begin(), _viewedmycoins.end(), index) != _viewedmycoins.end();
}

void User::setViewedMycoinInZukan(int index) {
    if (hasViewedMycoinInZukan(index)) return;
    _viewedmycoins.push_back(index);
    save();
}

// --- Rankings ---

bool User::hasScoreOfLeaderboard(Leaderboardx board) const { return _localbest.count(board) != 0; }

int User::getScoreOfLeaderboard(Leaderboardx board) const {
    auto found = _localbest.find(board);
    return found == _localbest.end() ? 0 : found->second;
}

// Overwrites whatever is there, even a better score. The rule that a best score only rises lives
// in reporttolocalrankingsifbetterthanexisting.
void User::setLocalScore(Leaderboardx board, int score) {
    _localbest[board] = score;
    save();
}

void User::reporttolocalrankingsifbetterthanexisting(int score, Leaderboardx board) {
    // The first test matters for a score of 0: a missing entry also reads as 0, so the comparison
    // alone would not record it.
    if (!hasScoreOfLeaderboard(board) || getScoreOfLeaderboard(board) < score) setLocalScore(board, score);
}

int User::reportscore(int score, Leaderboardx board) {
    int status = Nkosplugin::sharedInstance()->reporttoworldrankings(score, board);
    if (status == 1) {
        // Must be decided before the local best is updated below. With a best of 50000, a score of
        // 70000 answers 4; if it were stored first, it would be compared with itself and answer 3.
        if (hasScoreOfLeaderboard(board)) {
            status = getScoreOfLeaderboard(board) < score ? 4 : 3;
        } else {
            status = 2;
        }
    }
    // Runs whatever the platform answered, so the local best is kept for players who are not
    // signed in and can be sent later by noteuserworldscore.
    reporttolocalrankingsifbetterthanexisting(score, board);
    return status;
}

void User::reportlocalscorestoworldrankingsifbetterthanthisworldscoreforleaderboard(int worldscore,
                                                                                    Leaderboardx board) {
    // An equal score is not sent again; only a strictly better local one is.
    if (hasScoreOfLeaderboard(board) && getScoreOfLeaderboard(board) > worldscore)
        Nkosplugin::sharedInstance()->reporttoworldrankings(getScoreOfLeaderboard(board), board);
}

void User::noteuserworldscore(Leaderboardx board, const std::string& text, int score, const Nkvariable& rank) {
    // Uses the arriving world score as a chance to send a better local best. The listeners are
    // still told the text and rank that came in, not the score just sent.
    reportlocalscorestoworldrankingsifbetterthanthisworldscoreforleaderboard(score, board);
    notifyall([&](Protocol_user* listener) { listener->myscoreisin(text, rank); });
}

void User::noteuserworldscorefailed(Leaderboardx board) {
    // Without a local score there is nothing to show instead, so listeners hear nothing. Otherwise
    // they get the local best with no rank.
    if (!hasScoreOfLeaderboard(board)) return;
    std::string text = "¥" + Nkkivohelper::commafy(getScoreOfLeaderboard(board));
    notifyall([&](Protocol_user* listener) { listener->myscoreisin(text, Nkvariable::none()); });
}

void User::notetopworldscore(const std::string& text) {
    notifyall([&](Protocol_user* listener) { listener->topworldscoreisin(text); });
}

// --- Stamp rallies ---

bool User::clearedstamprally1() const { return getProperty(Userproperty::stamprally1stage) > 60; }

std::vector<int> User::allstamprally2missionindexes() {
    std::vector<int> missions;
    for (int mission = 1; mission <= rally2missioncount; ++mission) missions.push_back(mission);
    return missions;
}

std::string User::titleforstamprally2missionindex(int mission) {
    return mission >= 1 && mission <= rally2missioncount ? rally2missions[mission - 1].title : "";
}

Prizes User::prizesforstamprally2mission(int mission) {
    const bool known = mission >= 1 && mission <= rally2missioncount;
    const Rally2mission none{"", 0, 0, 0};
    // The reference points either into the table or at the local row of zeros, and both live until
    // the return copies the amounts out.
    const Rally2mission& row = known ? rally2missions[mission - 1] : none;
    return Prizes{{Userproperty::coins, row.coins},
                  {Userproperty::candies, row.candies},
                  {Userproperty::livespaid, row.livespaid}};
}

std::string User::achievementidentifierforrally2mission(int mission) {
    const auto& ids = achievementids();
    if (mission < 1 || mission > rally2missioncount || mission > static_cast<int>(ids.size())) return "";
    return ids[mission - 1];
}

void User::setstamprally2achievementidentifiers(const std::vector<std::string>& ids) {
    // The position in the list decides the mission, so a list of another length is refused as a
    // whole instead of leaving missions without an id.
    if (ids.size() != rally2missioncount) return;
    achievementids() = ids;
    achievementids().emplace_back();
}

void User::noteCompletedStamprally2mission(int mission) {
    std::string id = achievementidentifierforrally2mission(mission);
    // A mission outside the range, or one whose configured id is empty, ends here without reaching
    // the platform.
    if (id.empty()) return;
    Nkosplugin::sharedInstance()->notecompletedachievement(id);
}

int User::getCompletedStamprally2mission(int mission) const {
    return Nkosplugin::sharedInstance()->getcompletedachievement(achievementidentifierforrally2mission(mission));
}

bool User::didclearallstamprally2missions() const {
    for (int mission : allstamprally2missionindexes()) {
        // An unknown state, 0, counts as not cleared, so the answer can be false until the
        // platform's states are in.
        if (getCompletedStamprally2mission(mission) != 2) return false;
    }
    return true;
}

std::vector<int> User::rewardhistoryforstamprally2() const {
    std::vector<int> history;
    for (const std::string& mark : Paidrecord::stamprally2().marks()) {
        int mission = 0;
        // Marks are stored as text; one that parsekey does not accept is left out of the history.
        if (parsekey(mark, mission)) history.push_back(mission);
    }
    return history;
}

bool User::gotstamprally2rewardformission(int mission) const {
    return Paidrecord::stamprally2().ispaid(std::to_string(mission));
}

void User::getstamprally2rewardformission(int mission) {
    // The action is empty on purpose: this records the mission as received without paying its
    // prizes.
    Paidrecord::stamprally2().pay(std::to_string(mission), [] {});
}

// Pays at most one mission per call, the lowest-numbered one that is achieved and unpaid, so a
// caller repeats it until got is false. With missions 1 and 2 achieved and 1 already paid, it pays
// the 5000 coins of mission 2.
Stamprally2reward User::trytogetrewardsforstamprally2mission() {
    Stamprally2reward reward;
    const Paidrecord record = Paidrecord::stamprally2();
    for (int mission : allstamprally2missionindexes()) {
        if (getCompletedStamprally2mission(mission) != 2) continue;
        if (record.ispaid(std::to_string(mission))) continue;
        Prizes prizes = prizesforstamprally2mission(mission);
        // The prizes and the mark in one save; false when the record cannot be trusted now.
        bool paid = record.pay(std::to_string(mission), [this, &prizes] { payprizes(prizes); });
        // A refused payment ends the search instead of trying the next mission, as the same record
        // would be asked again. got stays false.
        if (!paid) break;
        reward.got = true;
        reward.mission = mission;
        reward.prizes = prizes;
        break;
    }
    return reward;
}

// --- My-coins ---

int User::skillOfMycoin(int index) { return Mycoincatalogue::skill(index); }
int User::maxlevelformycoin(int index) { return Mycoincatalogue::maxlevel(index); }
int User::rareindexformycoin(int index) { return Mycoincatalogue::rarity(index); }

std::vector<int> User::allmycoinindexes() {
    std::vector<int> indexes;
    for (int index = Mycoincatalogue::first; index <= Mycoincatalogue::last; ++index) indexes.push_back(index);
    return indexes;
}

std::string User::title1OfMycoin(int index) { return Mycoincatalogue::title1(index); }
std::string User::title2OfMycoin(int index) { return Mycoincatalogue::title2(index); }
std::string User::title3OfMycoin(int index) { return Mycoincatalogue::title3(index); }

std::string User::titleOfMycoin(int index) {
    if (!Mycoincatalogue::isindex(index)) return "?";
    return title1OfMycoin(index) + title2OfMycoin(index) + title3OfMycoin(index);
}

void User::setCurrentMycoin(int index) {
    _mycoin = index;
    save();
}

int User::levelForMycoin(int index) const {
    auto found = _mycoinlevels.find(index);
    return found == _mycoinlevels.end() ? 0 : found->second;
}

// Owning a coin means having a level entry. The map is sorted, so the indexes come out ascending.
std::vector<int> User::ownedmycoinindexes() const {
    std::vector<int> owned;
    for (const auto& entry : _mycoinlevels) owned.push_back(entry.first);
    return owned;
}

int User::xpForMycoin(int index) const {
    auto found = _mycoinxp.find(index);
    return found == _mycoinxp.end() ? 0 : found->second;
}

// The table starts at level 2: level 2 reads entry 0, 3000, and level 30 reads entry 28, 2250000.
int User::xprequiredformycoinlevel(int level) { return level >= 2 && level <= 30 ? xptable[level - 2] : 0; }

int User::xpNeededForLevelOfMycoin(int index, int offset) const {
    // A coin not owned counts as level 0, so an offset of 1 asks for level 1, which needs 0
    // experience. A result of 0 therefore does not always mean that the maximum is reached.
    int level = levelForMycoin(index) + offset;
    if (level > maxlevelformycoin(index)) return 0;
    return xprequiredformycoinlevel(level);
}

void User::setmycoinlevel(int index, int level) {
    // The clamp needs a maximum of at least 1, as its lower bound must not exceed its upper one.
    level = std::clamp(level, 1, maxlevelformycoin(index));
    auto found = _mycoinlevels.find(index);
    if (found != _mycoinlevels.end() && found->second == level) return;
    // Creating the entry is also what makes the coin owned. Each level mission at or below the new
    // level is then reported, so a jump from 1 to 22 reports missions 24, 25 and 26 without
    // passing through the levels between.
    _mycoinlevels[index] = level;
    for (const auto& [mission, reached] : levelmissions) {
        if (level >= reached) noteCompletedStamprally2mission(mission);
    }
}

// Raises the experience, then climbs as many levels as the total allows. A coin at level 1 with no
// experience that gains 30000 reaches level 6, whose threshold is exactly 30000, if its maximum
// permits. A coin not owned yet becomes owned by this call, because setmycoinlevel stores at least
// level 1.
void User::addxptomycoin(int index, int xp, bool dosave) {
    // Experience only grows; saturate rather than wrap on absurd totals.
    long long total = static_cast<long long>(xpForMycoin(index)) + xp;
    _mycoinxp[index] = static_cast<int>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
    int level = levelForMycoin(index);
    const int maximum = maxlevelformycoin(index);
    while (level + 1 <= maximum && _mycoinxp[index] >= xprequiredformycoinlevel(level + 1)) ++level;
    setmycoinlevel(index, level);
    if (dosave) save();
}

void User::addxptocurrentmycoin(int xp, bool dosave) { addxptomycoin(_mycoin, xp, dosave); }

void User::checkformycoinswaitingtoreachtoplevel() {
    for (int index : allmycoinindexes()) {
        // Adding 0 experience just runs the level climb again, which lifts a coin whose stored
        // experience already covers its top level. The saves are left to the single one after the
        // loop.
        if (maxlevelformycoin(index) == levelForMycoin(index) + 1) addxptomycoin(index, 0, false);
    }
    save();
}

Newmycoin User::addRandomNewMycoin() {
    Newmycoin result;
    result.index = Nkrandom::random_weighted(Mycoincatalogue::drawweights());
    // The level and ownership must be read before the coin is granted, since the grant changes
    // both. A new coin reports 0 as its earlier level.
    result.levelbefore = levelForMycoin(result.index);
    result.wasowned = ownsmycoin(result.index);
    if (result.wasowned) {
        // Experience for an owned coin is added even at its maximum level, where the level before
        // and after are then equal.
        addxptomycoin(result.index, 30000, false);
    } else {
        setmycoinlevel(result.index, 1);
    }
    result.levelafter = levelForMycoin(result.index);
    save();
    noteCompletedStamprally2mission(missiongacha);
    return result;
}

// --- Persistence ---

void User::save() const {
    // Only notes the request while a Profilechange is open. The two fields are mutable because
    // save is const.
    if (_held > 0) {
        _savewanted = true;
        return;
    }
    savetofile(filename());
}

Profilechange::Profilechange(User& user) : _user(user) { ++_user._held; }

Profilechange::~Profilechange() {
    // The decrement must come first in the condition, so that the count drops even when no save
    // was asked for. With two nested objects, the inner one takes the count from 2 to 1 and
    // returns; the outer one reaches 0 and writes.
    if (--_user._held > 0 || !_user._savewanted) return;
    // Cleared so that a later Profilechange in which nothing changes does not write the file
    // again.
    _user._savewanted = false;
    _user.save();
}

// Returns a reference to the live list, so a loop over it must not add marks to the same record.
// For a record with no entry it refers to a shared empty list, which does not show marks added
// later.
const std::vector<std::string>& User::paidmarks(const std::string& record) const {
    static const std::vector<std::string> none;
    auto found = _paidmarks.find(record);
    return found == _paidmarks.end() ? none : found->second;
}

void User::addpaidmark(const std::string& record, const std::string& mark, size_t keep) {
    std::vector<std::string>& marks = _paidmarks[record];
    if (std::find(marks.begin(), marks.end(), mark) != marks.end()) return;
    marks.push_back(mark);
    // Drops from the front, where the oldest marks are: with keep 3, adding d to a, b, c leaves b,
    // c, d.
    if (keep > 0 && marks.size() > keep) marks.erase(marks.begin(), marks.end() - static_cast<long>(keep));
    save();
}

void User::load() { loadfromfile(filename()); }

// Each key here is read back under the same name in applyDic; renaming one on a single side would
// lose that part of the profile on the next load.
kivo::ValueMap User::dic() const {
    kivo::ValueMap doc;
    doc["le2"] = intmapdic(_localbest);
    doc["mx1"] = intmapdic(_mycoinxp);
    doc["ml2"] = intmapdic(_mycoinlevels);
    doc["p"] = intmapdic(_properties);
    doc["c"] = intmapdic(_collectcoins);
    doc["co"] = intmapdic(_coinclearcounts);
    doc["v"] = intlistdic(_viewedmycoins);
    doc["v2"] = intlistdic(_viewedcollectcoins);
    doc["mycoin"] = _mycoin;
    doc["n"] = _nextfreelife.dic();
    kivo::ValueMap paid;
    for (const auto& [record, marks] : _paidmarks) {
        kivo::ValueVector list;
        for (const std::string& mark : marks) list.emplace_back(mark);
        paid[record] = std::move(list);
    }
    doc["pm"] = std::move(paid);
    return doc;
}

// Lays the document over the current state without clearing it first, so a key that is absent
// leaves the constructor's values, and the starter my-coins stay owned even if the stored levels
// omit them.
void User::applyDic(const kivo::ValueMap& doc) {
    // Every value is brought into its range as it is read, so a damaged or edited profile can
    // neither keep nor save again what play could never produce. Counts, scores and experience
    // are never below 0.
    auto counted = [](int count) { return std::max(count, 0); };
    if (const kivo::Value* value = find(doc, "le2")) {
        for (const auto& [board, score] : intmap(*value)) {
            // Other board numbers are dropped before the cast, so no value outside the two known
            // boards enters the map.
            if (board == Leaderboardx_bestscore || board == Leaderboardx_totalscore)
                _localbest[static_cast<Leaderboardx>(board)] = counted(score);
        }
    }
    if (const kivo::Value* value = find(doc, "mx1")) {
        for (const auto& [index, xp] : intmap(*value)) _mycoinxp[index] = counted(xp);
    }
    if (const kivo::Value* value = find(doc, "ml2")) {
        // Through setmycoinlevel: clamped to the catalogue, level missions reported again.
        for (const auto& [index, level] : intmap(*value)) {
            if (Mycoincatalogue::isindex(index)) setmycoinlevel(index, level);
        }
    }
    if (const kivo::Value* value = find(doc, "p")) {
        for (const auto& [property, amount] : intmap(*value)) {
            const Propertyrow* row = rowfor(static_cast<Userproperty>(property));
            if (!row) continue;
            // Bought candies may lie above the candies' maximum; only their floor holds.
            const int maximum = property == Userproperty::candies ? INT32_MAX : row->maximum;
            // Written straight to the map, as setProperty would notify, start the life timer and
            // save in the middle of loading, replacing the file with a half-read profile.
            _properties[static_cast<Userproperty>(property)] = std::clamp(amount, row->minimum, maximum);
        }
    }
    if (const kivo::Value* value = find(doc, "c")) {
        for (const auto& [index, count] : intmap(*value)) _collectcoins[index] = counted(count);
    }
    if (const kivo::Value* value = find(doc, "co")) {
        for (const auto& [coinvalue, count] : intmap(*value)) _coinclearcounts[coinvalue] = counted(count);
    }
    if (const kivo::Value* value = find(doc, "v")) {
        for (int index : intlist(*value)) _viewedmycoins.push_back(index);
    }
    if (const kivo::Value* value = find(doc, "v2")) {
        for (int index : intlist(*value)) _viewedcollectcoins.push_back(index);
    }
    // A profile without a usable current my-coin keeps the one it was built with: coin 0 has
    // no picture, level or skill, and the stage would start without a my-coin.
    if (const kivo::Value* value = findscalar(doc, "mycoin")) {
        int index = value->asInt();
        if (Mycoincatalogue::isindex(index)) _mycoin = index;
    }
    // A due time too far ahead is caught once real time is known (Engine's life check).
    if (const kivo::Value* value = find(doc, "n")) _nextfreelife.applyDic(value->asValueMap());
    // Added later than the rest: a profile without it has no marks of its own yet.
    if (const kivo::Value* value = find(doc, "pm")) {
        for (const auto& [record, list] : value->asValueMap()) {
            std::vector<std::string>& marks = _paidmarks[record];
            for (const kivo::Value& mark : list.asValueVector()) {
                if (marks.size() >= maxpaidmarks) break;
                // An integer is accepted as well as text: 12 becomes "12", the same form
                // std::to_string gives when a mission's mark is looked up.
                if (mark.getType() != kivo::Value::Type::STRING && mark.getType() != kivo::Value::Type::INTEGER)
                    continue;
                std::string text = mark.asString();
                if (text.empty() || text.size() > maxpaidmarklength) continue;
                if (std::find(marks.begin(), marks.end(), text) == marks.end()) marks.push_back(std::move(text));
            }
        }
    }
}
