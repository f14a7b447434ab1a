/*
 * Runs one play from set-up to pay-out: a state machine driven by tick and by the stage's note
 * calls, with a record of what happened in between. Scoring and counting methods write into
 * _result while the play lasts, and computeresultandpay turns that record into score, coins and
 * experience on entering State_ended. State changes pass through goState, which does the entry
 * work, stores the new state and then tells the listeners. The selected items act at two points:
 * extra time and reverse conversions are fixed at set-up, while score, coin and experience bonuses
 * are applied at the end. Apart from stamp-rally missions and the price of extended time, the
 * play's gains reach the profile only at the pay-out.
 */
#include "game/session/Tinksession.h"

#include <algorithm>
#include <cmath>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/session/Sessionitems.h"
#include "game/util/Nkrandom.h"

// Sections: set-up · queries · state machine · clock and skills · scoring and counting ·
// item arithmetic · the end of the play · paying.

namespace {

// The next coin's value in the normal game, weights in percent; -1 is a collector coin.
const std::map<int, int>& normalcoinweights() {
    // The weights add up to 100: about 27 of 100 coins are 10-yen coins and 5 are collector coins.
    static const std::map<int, int> table{
        {-1, 5}, {1, 20}, {5, 16}, {10, 27}, {50, 16}, {100, 11}, {500, 5},
    };
    return table;
}

// Coin values whose cleared counts the record keeps from the start.
constexpr int yenvalues[] = {500, 100, 50, 10, 5, 1};

// Stamp-rally-2 missions the play reports.
constexpr int missionshuffle = 1;
constexpr int missionreverseconversion = 2;

}  // namespace

// --- Set-up ---

Tinksession::Tinksession(Mode mode, bool recording, const std::map<int, bool>& items, bool tournament) {
    setupwithmodeandselecteditems(mode, items, recording, tournament);
}

Tinksession::Tinksession(Mode mode, bool recording, bool tournament)
    : Tinksession(mode, recording, std::map<int, bool>{}, tournament) {}

void Tinksession::setupwithmodeandselecteditems(Mode mode, const std::map<int, bool>& items, bool recording,
                                                bool tournament) {
    // The map may carry items marked false. The record gets just the selected numbers, in
    // ascending order because a std::map is walked by key, while _selecteditems keeps the whole
    // map for isselected and the bonuses.
    std::vector<int> chosen;
    for (const auto& [item, selected] : items) {
        if (selected) chosen.push_back(item);
    }
    _selecteditems = items;

    _extratimefromitems = getextratimefromitems(items);
    _extratimefromskill = 0;
    _state = State::State_beforestart;

    _result.setfigure(Resultfigure::score, 0);
    _result.setfigure(Resultfigure::lastbonusscore, 0);
    _result.setfigure(Resultfigure::coinsearned, 0);
    _result.reportstatus = 0;
    _result.reverseconversionsused = 0;
    _result.mycoinuses = 0;
    _result.extendedtimepurchases = 0;
    _result.items = chosen;
    _result.coinsmultiplier = 0;
    _result.recording = recording;
    _result.tournament = tournament;
    // Writing the zeros makes all six values present in the record, even those of which no coin
    // was cleared.
    for (int value : yenvalues) _result.coinsremovedbyvalue[value] = 0;

    // Two conversions come with the play; item 12 makes it 3 and item 13 makes it 4.
    _reverseconversionsremaining = 2 + getextrareverseconversionsfromitems(items);

    _mode = mode;
    _coinweights[static_cast<int>(Mode::Mode_normal)] = normalcoinweights();
    _minimumamountofcoins = mode == Mode::Mode_normal ? 30 : 3;

    _extrascoretimeremaining = 0;
    _extrascoreactive = false;
    _extrascoremultiplier = 0;
    _timesincecoinremoval = 0;
}

// --- Queries ---

float Tinksession::timeinstate(State state) const {
    // find rather than operator[], because this method is const and a state not yet entered has no
    // entry; such a state counts as 0 seconds.
    auto found = _timeinstate.find(state);
    return found == _timeinstate.end() ? 0.0f : found->second;
}

float Tinksession::timepassedincurrentstate() const { return timeinstate(_state); }

float Tinksession::currentremainingseconds() const {
    switch (_state) {
        case State::State_preparationstostart:
        case State::State_started:
            // Extra time lengthens the limit and leaves the elapsed time alone: item 9 and a skill
            // worth 3 seconds together add 8 seconds. During the preparations the elapsed part is
            // 0, so the full time is shown before the clock starts.
            return defaultmaxtimeofgame() + _extratimefromitems + _extratimefromskill -
                   timeinstate(State::State_started);
        case State::State_countdowntoextendedtime:
        case State::State_extendedtime: return defaultmaxtimeofextendedtime() - timeinstate(State::State_extendedtime);
        case State::State_endedextendedtime:
            return endedextendedtimepause() - timeinstate(State::State_endedextendedtime);
        default: return 0;
    }
}

// The pause after the extended time has a countdown of its own, which tick uses to leave that
// state. A player should see 0 there, not a clock that starts again.
float Tinksession::currentremainingsecondsvisual() const {
    return _state == State::State_endedextendedtime ? 0.0f : currentremainingseconds();
}

bool Tinksession::isselected(int item) const {
    auto found = _selecteditems.find(item);
    return found != _selecteditems.end() && found->second;
}

bool Tinksession::addmycoinatstart() const { return isselected(Sessionitems::itemthatspawnsmycoininstantly()); }

User* Tinksession::user() { return Engine::sharedInstance()->user(); }

// The mode is ignored: all modes report to the one best-score board.
Leaderboardx Tinksession::scoreleaderboardForMode(Mode) { return Leaderboardx_bestscore; }

std::string Tinksession::stringFromState(State state) {
    switch (state) {
        case State::State_beforestart: return "State_beforestart";
        case State::State_preparationstostart: return "State_preparationstostart";
        case State::State_started: return "State_started";
        case State::State_timesup: return "State_timesup";
        case State::State_askingforextendedtime: return "State_askingforextendedtime";
        case State::State_countdowntoextendedtime: return "State_countdowntoextendedtime";
        case State::State_extendedtime: return "State_extendedtime";
        case State::State_endedextendedtime: return "State_endedextendedtime";
        case State::State_afterextendedtime: return "State_afterextendedtime";
        case State::State_lastbonus: return "State_lastbonus";
        case State::State_ended: return "State_ended";
    }
    return "?";
}

// --- State machine ---
//
// From → to, and what moves it:
//   1 → 2   start(): the stage's entering transition has finished
//   2 → 3   notepreparationsbeforestartended(): the start countdown has finished
//   3 → 4   tick: the play clock ran out
//   4 → 5   tick: the pause is over, not a tournament, and a 2-in-5 draw says yes
//   4 → 9   tick: the pause is over otherwise
//   5 → 6   answerenterextendedtime(true)
//   5 → 9   answerenterextendedtime(false)
//   6 → 7   notecountdowntoextendedtimeended()
//   7 → 8   tick: the extended clock ran out
//   8 → 9   tick: the 3 s pause is over
//   9 → 10  noteafterextendedtimeFinished()
//   10 → 11 notelastbonusended()

template <class Call>
void Tinksession::notifyall(Call call) {
    // A listener may remove itself or another while it is told (the stage leaves when the
    // play ends): walk a snapshot and skip whoever is gone.
    std::vector<Protocol_tinksession*> snapshot(_listeners.begin(), _listeners.end());
    // A listener added during the round is not in the snapshot and hears of the next event first.
    // Removed ones are compared by pointer and not called, so they may already be destroyed.
    for (Protocol_tinksession* listener : snapshot) {
        if (_listeners.count(listener)) call(listener);
    }
}

void Tinksession::goState(State state) {
    // Repeating the current state does nothing, so its clock is not reset and listeners are not
    // told twice. State_beforestart cannot be entered again; a new play needs a new set-up.
    if (state == _state || state < State::State_preparationstostart || state > State::State_ended) return;
    // The end pays out; it must never run twice, not even when a profile listener calls back
    // into the session while the pay-out is under way.
    if (finished()) return;
    switch (state) {
        // Clears the play clock one state early, because currentremainingseconds already reads it
        // during the preparations.
        case State::State_preparationstostart: _timeinstate[State::State_started] = 0; break;
        case State::State_started:
        case State::State_extendedtime: _timeinstate[state] = 0; break;
        case State::State_timesup:
        case State::State_endedextendedtime:
            _timeinstate[state] = 0;
            stopextrascorethroughskillforced();
            break;
        case State::State_ended:
            // _state still holds the previous state while the pay-out runs, since it is assigned
            // further down. This flag marks that stretch.
            _payingout = true;
            computeresultandpay();
            _payingout = false;
            break;
        default: break;
    }
    // Assigned before the listeners are told, as stateUpdated carries no argument and they have to
    // ask the session. The entry work above ran under the old state, so
    // extrascorethroughskillended reaches its listeners before the change.
    _state = state;
    notifyall([](Protocol_tinksession* l) { l->stateUpdated(); });
}

void Tinksession::start() {
    if (_state == State::State_beforestart) goState(State::State_preparationstostart);
}

void Tinksession::notepreparationsbeforestartended() {
    if (_state == State::State_preparationstostart) goState(State::State_started);
}

void Tinksession::answerenterextendedtime(bool yes) {
    // A second answer, such as a double tap, finds the state already changed and returns here, so
    // the purchase is neither counted nor charged again.
    if (_state != State::State_askingforextendedtime) return;
    if (!yes) {
        goState(State::State_afterextendedtime);
        return;
    }
    _result.extendedtimepurchases += 1;
    // The stage has made sure the player holds the price.
    User* profile = user();
    profile->setProperty(Userproperty::candies, profile->getProperty(Userproperty::candies) - priceofextendedtime());
    goState(State::State_countdowntoextendedtime);
}

void Tinksession::notecountdowntoextendedtimeended() {
    if (_state == State::State_countdowntoextendedtime) goState(State::State_extendedtime);
}

void Tinksession::noteafterextendedtimeFinished() {
    if (_state == State::State_afterextendedtime) goState(State::State_lastbonus);
}

void Tinksession::notelastbonusended() {
    if (_state == State::State_lastbonus) goState(State::State_ended);
}

// --- Clock and skills ---

void Tinksession::tick(float dt) {
    switch (_state) {
        case State::State_started:
        case State::State_extendedtime: {
            // Kept in a local because goState below changes _state, and the choice of the
            // following state depends on which clock ran out.
            State playing = _state;
            _timeinstate[playing] += dt;
            // Runs down even when no skill is active and may go far below zero; that does no harm,
            // since starting the skill sets it afresh.
            _extrascoretimeremaining -= dt;
            _timesincecoinremoval += dt;
            if (currentremainingseconds() <= 0) {
                goState(playing == State::State_started ? State::State_timesup : State::State_endedextendedtime);
            }
            break;
        }
        case State::State_timesup:
            _timeinstate[State::State_timesup] += dt;
            // The pause has to be exceeded, not just reached. The 2-in-5 draw comes once, on the
            // tick that leaves this state, and a tournament skips it because && stops at the first
            // false.
            if (_timeinstate[State::State_timesup] > timesuppause()) {
                bool offer = !isTournament() && Nkrandom::randompartoutof(2, 5);
                goState(offer ? State::State_askingforextendedtime : State::State_afterextendedtime);
            }
            break;
        case State::State_endedextendedtime:
            _timeinstate[State::State_endedextendedtime] += dt;
            if (currentremainingseconds() <= 0) goState(State::State_afterextendedtime);
            break;
        // In the remaining states no clock advances, and the skill's expiry below is not checked
        // either.
        default: return;
    }
    if (_extrascoreactive && !(_extrascoretimeremaining > 0)) stopextrascorethroughskillforced();
}

// Counts towards the normal play clock alone; the limit of the extended time does not include it.
void Tinksession::addtimefromskill(float seconds) { _extratimefromskill += seconds; }

void Tinksession::startextrascorethroughskillwithmultiplier(float multiplier) {
    _extrascoremultiplier = multiplier;
    // Set, not added: a second use while the first still runs starts the full duration again with
    // the new multiplier, and the two do not stack.
    _extrascoretimeremaining = extrascoreduration();
    _extrascoreactive = true;
}

void Tinksession::stopextrascorethroughskillforced() {
    if (!_extrascoreactive) return;
    // Cleared before the listeners are told, so a listener that calls back into this method does
    // not set off a second round.
    _extrascoreactive = false;
    notifyall([](Protocol_tinksession* l) { l->extrascorethroughskillended(); });
}

// --- Scoring and counting ---

int Tinksession::addScore(int amount) {
    if (finished()) return 0;
    // Done before the amount is looked at, so even an event worth nothing restarts the time since
    // the last removal.
    resettimesincecoinremoval();
    // Nothing to score gains nothing, not even the skill's minimum of 1.
    if (amount <= 0) return 0;
    Resultfigure target = _state == State::State_lastbonus ? Resultfigure::lastbonusscore : Resultfigure::score;
    if (_extrascoretimeremaining > 0) {
        // With a multiplier of 0.5, an amount of 50 gains 25 and returns 75; an amount of 1 gives
        // 0.5, which truncates to 0, so the minimum applies and 2 is returned.
        int extra = static_cast<int>(static_cast<float>(amount) * _extrascoremultiplier);
        // Every scoring event gains at least 1 while the skill runs.
        amount += extra > 0 ? extra : 1;
    }
    if (amount <= 0) return 0;  // a negative multiplier
    _result.addtofigure(target, amount);
    // Points of the last bonus go to a figure of their own and send no scoreUpdated. Callers get
    // the credited amount, extra included, as the return value.
    if (target == Resultfigure::score) notifyall([](Protocol_tinksession* l) { l->scoreUpdated(); });
    return amount;
}

void Tinksession::removeScoreBecauseCoinWasSplit(int amount) {
    if (finished() || amount < 1) return;
    // The penalty is collected separately and leaves the score figure as it is. It comes off at
    // the pay-out, after item bonuses and shuffle costs, so neither of them changes its size.
    _result.addtofigure(Resultfigure::splitpenalty, amount);
    notifyall([](Protocol_tinksession* l) { l->scoreUpdated(); });
}

int Tinksession::getnextcoinvalue() const {
    auto found = _coinweights.find(static_cast<int>(_mode));
    // Other modes have no table of their own; they draw like the normal game.
    const std::map<int, int>& weights =
        found != _coinweights.end() && !found->second.empty() ? found->second : normalcoinweights();
    return Nkrandom::random_weighted(weights);
}

// Once the pay-out has begun the record is final: late calls from the stage count nothing.

void Tinksession::notestreakcount(int length) {
    if (finished()) return;
    _result.streakcounts[length] += 1;
}

void Tinksession::addonetoremovecoincountthissessionforcoinofvalue(int value) {
    if (finished()) return;
    _result.coinsremovedbyvalue[value] += 1;
}

bool Tinksession::notecollectcoinindex(int index) {
    // Must be asked before the count goes up, because the check also looks at this session's
    // finds; afterwards the answer would be false for a first find as well.
    bool isnew = !iscollectcoincollectedeverorinsession(index);
    if (!finished()) _result.collectcoins[index] += 1;
    return isnew;
}

bool Tinksession::iscollectcoincollectedeverorinsession(int index) const {
    // The profile learns of this play's finds at the pay-out, so the session's own record is asked
    // too. Without it, a second find of the same coin in one play would count as new.
    if (user()->iscollectcoincollected(index)) return true;
    auto found = _result.collectcoins.find(index);
    return found != _result.collectcoins.end() && found->second >= 1;
}

void Tinksession::useReverseConversion() {
    if (finished()) return;
    resettimesincecoinremoval();
    user()->noteCompletedStamprally2mission(missionreverseconversion);
    // Stops at 0, while the count of conversions used goes up on each call that gets this far.
    _reverseconversionsremaining = std::max(0, _reverseconversionsremaining - 1);
    _result.reverseconversionsused += 1;
    notifyall([](Protocol_tinksession* l) {
        l->sessionPropertyUpdated(Sessionproperty::Sessionproperty_reverseconversionsremaining);
    });
}

void Tinksession::usedMycoinInSession() {
    if (finished()) return;
    // Each use is also worth one coin at the pay-out, added after the score has been converted.
    _result.mycoinuses += 1;
    resettimesincecoinremoval();
}

void Tinksession::noteshuffle() {
    if (finished()) return;
    user()->noteCompletedStamprally2mission(missionshuffle);
    _result.addtofigure(Resultfigure::shuffles, 1);
}

// --- Item arithmetic ---

int Tinksession::applyitemstovalue(const std::map<int, float>& bonuses, const std::map<int, bool>& selected,
                                   int value) {
    float sum = 0;
    for (const auto& [item, fraction] : bonuses) {
        auto found = selected.find(item);
        // The fractions are added, not compounded: items 1 and 2 give 0.07, so 1234 becomes
        // 1320.38 and is cut to 1320, where compounding would give 1321.
        if (found != selected.end() && found->second) sum += fraction;
    }
    float v = static_cast<float>(value);
    return static_cast<int>(v + v * sum);
}

float Tinksession::getextratimefromitems(const std::map<int, bool>& selected) {
    float seconds = 0;
    for (const auto& [item, bonus] : Sessionitems::itemsthatincreasetime()) {
        auto found = selected.find(item);
        if (found != selected.end() && found->second) seconds += bonus;
    }
    return seconds;
}

int Tinksession::getextrareverseconversionsfromitems(const std::map<int, bool>& selected) {
    int count = 0;
    for (const auto& [item, bonus] : Sessionitems::itemsthatincreaseconversions()) {
        auto found = selected.find(item);
        if (found != selected.end() && found->second) count += bonus;
    }
    return count;
}

// --- The end of the play ---
//
// Runs once, on entering State_ended. Divisions are single-precision and every conversion to
// int truncates towards zero. The whole pay-out is one save of the profile, so a kill keeps all
// of it or none; every sum saturates at its property's limit.

void Tinksession::computeresultandpay() {
    User* profile = user();
    Resultofgame& r = _result;
    // Has to stay alive to the end of the method: it groups the profile changes below into the one
    // save.
    Profilechange change(*profile);

    int finalscore = r.figure(Resultfigure::score) + r.figure(Resultfigure::lastbonusscore);
    // Worked example: 40000 points and a last bonus of 5000 make 45000, and item 2 lifts that to
    // 47250. Ten shuffles cost 5 %, 2362.5 cut to 2362, which leaves 44888; a split penalty of 88
    // gives a final score of 44800.
    finalscore = applyitemstovalue(Sessionitems::itemsthatincreasescore(), _selecteditems, finalscore);

    // Each shuffle costs 0.5 % of the score; 200 or more cost all of it.
    float factor = std::min(1.0f, static_cast<float>(r.figure(Resultfigure::shuffles)) * 0.005f);
    // Stored as a negative figure and therefore added, whereas the split penalty is stored as a
    // positive amount and subtracted.
    int shufflepenalty = static_cast<int>(-(static_cast<float>(finalscore) * factor));
    r.setfigure(Resultfigure::shufflepenalty, shufflepenalty);
    finalscore += shufflepenalty;
    finalscore -= r.figure(Resultfigure::splitpenalty);
    r.setfigure(Resultfigure::finalscore, finalscore);

    // Stamp-rally-2 missions 6 to 9 by score, 10 to 13 by exactly 6 to 9 cleared 500-yen coins.
    constexpr std::pair<int, int> scoremissions[] = {{49999, 6}, {69999, 7}, {79999, 8}, {99999, 9}};
    for (const auto& [above, mission] : scoremissions) {
        // A high score completes the lower missions too: 85000 reports 6, 7 and 8.
        if (finalscore > above) profile->noteCompletedStamprally2mission(mission);
    }
    int fivehundreds = r.coinsremovedbyvalue[500];
    if (fivehundreds >= 6 && fivehundreds <= 9) profile->noteCompletedStamprally2mission(fivehundreds + 4);

    // A final score of 44800 gives 1280 coins, and three my-coin uses make it 1283.
    int coinsearned = static_cast<int>(static_cast<float>(finalscore) / 35.0f) + r.mycoinuses;
    r.setfigure(Resultfigure::coinsearned, coinsearned);
    int coinstotal = coinsearned;
    if (isselected(Sessionitems::itemthatincreasecoins())) {
        // Holds the drawn percentage, hence the factor 0.01 below: a draw of 10 on 1283 coins
        // gives 128.3, cut to 128, for a total of 1411. Without item 4 it stays 0 from the set-up.
        r.coinsmultiplier = static_cast<float>(Nkrandom::random_weighted(Sessionitems::probsforcoins()));
        int coinsbonus = static_cast<int>(static_cast<float>(coinsearned) * r.coinsmultiplier * 0.01f);
        r.setfigure(Resultfigure::coinsbonus, coinsbonus);
        coinstotal = coinsearned + coinsbonus;
    }
    r.setfigure(Resultfigure::coinstotal, coinstotal);
    // The split penalty is subtracted without a floor, so the final score and the coins from it
    // can be negative. The check keeps a bad play from taking coins the player already had; the
    // experience and total-score checks below do the same.
    if (coinstotal > 0) {
        profile->addtoproperty(Userproperty::coins, coinstotal);
    }

    int mycoin = profile->mycoin();
    // Read before the experience is added, with the my-coin's number held in a local so that the
    // before and after figures describe the same my-coin.
    r.setfigure(Resultfigure::xpbefore, profile->xpForMycoin(mycoin));
    // For a final score of 44800 with 300 coins cleared this is 4480 + 600 = 5080; item 7 then
    // raises it to 5588.
    int xpgained = static_cast<int>(static_cast<float>(finalscore) / 10.0f) + 2 * r.totalcoinsremoved();
    r.setfigure(Resultfigure::xpgained, xpgained);
    int xpgainedwithitems = applyitemstovalue(Sessionitems::itemsthatincreasexp(), _selecteditems, xpgained);
    r.setfigure(Resultfigure::xpgainedwithitems, xpgainedwithitems);

    r.mycoinlevelbefore = profile->levelForMycoin(mycoin);
    if (xpgainedwithitems > 0) profile->addxptocurrentmycoin(xpgainedwithitems, true);
    r.mycoinlevelafter = profile->levelForMycoin(mycoin);

    // Asked after the experience was added, so a level gained in this play is already taken into
    // account.
    r.setfigure(Resultfigure::xpcurrentlevel, profile->xpNeededForLevelOfMycoin(mycoin, 0));
    r.setfigure(Resultfigure::xpnextlevel, profile->xpNeededForLevelOfMycoin(mycoin, 1));
    r.setfigure(Resultfigure::xpafter, profile->xpForMycoin(mycoin));

    // Has to be read before the addition below, or the record would hold the new total as the old
    // one.
    r.setfigure(Resultfigure::totalscorebefore, profile->getProperty(Userproperty::totalscore));
    int totalscoreadded = static_cast<int>(static_cast<float>(finalscore) / 10.0f);
    r.setfigure(Resultfigure::totalscoreadded, totalscoreadded);
    if (totalscoreadded > 0) {
        profile->addtoproperty(Userproperty::totalscore, totalscoreadded);
    }

    r.reportstatus = profile->reportscore(finalscore, scoreleaderboardForMode(_mode));
    if (isTournament()) Nkosplugin::sharedInstance()->rankerspostscore(finalscore);

    for (const auto& [index, count] : r.collectcoins) profile->addcollectcoinindex(index, count);
    profile->addtoproperty(Userproperty::gamesplayed, 1);
    profile->addcoinclearcountsbyvalue(r.coinsremovedbyvalue);
}

// --- Paying ---

bool Tinksession::payForSessionWithLife() {
    User* profile = user();
    // Free lives go first, so a paid one is spent only when no free one is left. One life is taken
    // per call; with none of either kind the profile stays unchanged and the result is false.
    for (Userproperty lives : {Userproperty::livesfree, Userproperty::livespaid}) {
        int have = profile->getProperty(lives);
        if (have > 0) {
            profile->setProperty(lives, have - 1);
            return true;
        }
    }
    return false;
}
