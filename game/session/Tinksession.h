// Tinksession: the rules of one timed play of the coin stage, without graphics.
//
// Sections: listener interface · states and modes · construction and set-up · queries ·
// commands from the stage (state triggers, clock, skills) · scoring and counting ·
// item arithmetic · paying for the play.
//
// A plain value: the loading scene builds it and pays for it, the stage keeps its own copy
// and drives it every frame with `tick`; entering State_ended computes the result and pays
// the rewards into the profile, once. All calls come from the main thread.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/profile/Resultofgame.h"

class User;

// What `sessionPropertyUpdated` reports.
enum class Sessionproperty : int {
    Sessionproperty_reverseconversionsremaining = 0,
};

// The stage listens to its session. Listeners are not owned and remove themselves before
// they go away.
class Protocol_tinksession {
public:
    virtual ~Protocol_tinksession() = default;
    virtual void scoreUpdated() {}
    virtual void stateUpdated() {}
    virtual void sessionPropertyUpdated(Sessionproperty) {}
    virtual void extrascorethroughskillended() = 0;
};

class Tinksession {
public:
    // Tournament play is a flag, not a mode; only the normal game is ever started.
    enum class Mode : int {
        Mode_normal = 0,
    };

    // Each state is entered at most once per play, in this order (5 to 8 only when extended
    // time is offered and bought).
    enum class State : int {
        State_beforestart = 1,              // built, not yet started
        State_preparationstostart = 2,      // the stage counts down to the start
        State_started = 3,                  // normal play time runs
        State_timesup = 4,                  // time is up; a pause of just over 1.9 s
        State_askingforextendedtime = 5,    // the player is asked whether to buy extended time
        State_countdowntoextendedtime = 6,  // the stage counts down to extended time
        State_extendedtime = 7,             // extended play time runs
        State_endedextendedtime = 8,        // extended time is over; a pause of 3 s
        State_afterextendedtime = 9,        // play is over; the stage's closing sequence runs
        State_lastbonus = 10,               // the last bonus runs (its own score figure)
        State_ended = 11,                   // the result is computed; nothing changes any more
    };

    // --- Construction and set-up ---

    Tinksession(Mode mode, bool recording, const std::map<int, bool>& items, bool tournament);
    Tinksession(Mode mode, bool recording, bool tournament);
    void setupwithmodeandselecteditems(Mode mode, const std::map<int, bool>& items, bool recording, bool tournament);

    // --- Queries ---

    Mode mode() const { return _mode; }
    State state() const { return _state; }
    // How many ordinary coins the stage keeps lying in the basket.
    int minimumamountofcoins() const { return _minimumamountofcoins; }
    bool isTournament() const { return _result.tournament; }
    int reverseconversionsremaining() const { return _reverseconversionsremaining; }
    // Seconds spent in the current state (0 for a state without a clock).
    float timepassedincurrentstate() const;
    float timeinstate(State state) const;
    // Seconds left on the clock of the running phase; 0 in states without one.
    float currentremainingseconds() const;
    // The same, except that the clock reads 0 during the 3 s pause after extended time.
    float currentremainingsecondsvisual() const;
    float timesincecoinremoval() const { return _timesincecoinremoval; }
    // The selected item numbers, ascending.
    std::vector<int> getallitems() const { return _result.items; }
    const std::map<int, bool>& selecteditems() const { return _selecteditems; }
    // Item 11: the my-coin drops onto the stage at the start.
    bool addmycoinatstart() const;
    float extratimefromitems() const { return _extratimefromitems; }
    float extratimefromskill() const { return _extratimefromskill; }
    float extrascoretimeremaining() const { return _extrascoretimeremaining; }
    bool extrascoreactive() const { return _extrascoreactive; }
    float extrascoremultiplier() const { return _extrascoremultiplier; }

    // The length of a normal play: the float 77.7, not 77 or 78.
    static float defaultmaxtimeofgame() { return 77.7f; }
    static float defaultmaxtimeofextendedtime() { return 10.0f; }
    // Candies.
    static int priceofextendedtime() { return 3; }
    // Seconds the pause after extended time lasts.
    static float endedextendedtimepause() { return 3.0f; }
    // The time-up pause lasts until its clock is above this many seconds.
    static float timesuppause() { return 1.9f; }
    // Seconds an extra-score skill runs.
    static float extrascoreduration() { return 5.0f; }

    static User* user();
    // Every mode posts to the best-score board.
    static Leaderboardx scoreleaderboardForMode(Mode mode);
    // "State_started" and so on; "?" for a value outside 1..11.
    static std::string stringFromState(State state);

    // --- Commands from the stage ---

    // Each trigger acts only in the state it leaves (see the transition table in the .cpp);
    // anywhere else it is ignored, so a late callback cannot send a play backwards.
    void start();
    void notepreparationsbeforestartended();
    void answerenterextendedtime(bool yes);
    void notecountdowntoextendedtimeended();
    void noteafterextendedtimeFinished();
    void notelastbonusended();
    // Moves to `state`: ignored for the current state, for a value outside 2..11, and once the
    // play has ended. Entering State_ended computes the result and pays it out first.
    void goState(State state);

    // Seconds since the last frame; acts in states 3, 4, 7 and 8 only.
    void tick(float dt);
    void addtimefromskill(float seconds);
    void startextrascorethroughskillwithmultiplier(float multiplier);
    // Ends the skill's effect notice; its clock keeps what is left (scores added later in the
    // play still get the bonus while it is above 0).
    void stopextrascorethroughskillforced();
    void resettimesincecoinremoval() { _timesincecoinremoval = 0; }
    void noteadnativeresult(const Adnativeresult& result) { _result.adnativeresult = result; }

    void addListener(Protocol_tinksession* listener) { _listeners.insert(listener); }
    void removeListener(Protocol_tinksession* listener) { _listeners.erase(listener); }

    // --- Scoring and counting (nothing counts any more once the play has ended) ---

    // Adds to the play's score (to the last-bonus score during the last bonus), with the
    // extra-score bonus while its clock runs; returns what was added. Nothing after the end.
    int addScore(int amount);
    int score() const { return _result.figure(Resultfigure::score); }
    // A reverse conversion's deduction; taken from the final score at the end.
    void removeScoreBecauseCoinWasSplit(int amount);
    // A yen value, or -1 for a collector coin.
    int getnextcoinvalue() const;
    // The chain length at a release of the finger (0 and 1 included).
    void notestreakcount(int length);
    void addonetoremovecoincountthissessionforcoinofvalue(int value);
    // True when the collector coin is new to the player.
    bool notecollectcoinindex(int index);
    bool iscollectcoincollectedeverorinsession(int index) const;
    void useReverseConversion();
    void usedMycoinInSession();
    void noteshuffle();
    Resultofgame getResult() const { return _result; }
    const Resultofgame& result() const { return _result; }

    // --- Item arithmetic (single-precision, truncated towards zero) ---

    // value + value x (sum of the bonus fractions of the selected items).
    static int applyitemstovalue(const std::map<int, float>& bonuses, const std::map<int, bool>& selected, int value);
    static float getextratimefromitems(const std::map<int, bool>& selected);
    static int getextrareverseconversionsfromitems(const std::map<int, bool>& selected);

    // --- Paying for the play ---

    // Takes a free life, else a paid one; false (and nothing taken) without any.
    bool payForSessionWithLife();

private:
    // True from the start of the pay-out on: the record no longer changes.
    bool finished() const { return _state == State::State_ended || _payingout; }
    bool isselected(int item) const;
    void computeresultandpay();
    template <class Call>
    void notifyall(Call call);

    State _state = State::State_beforestart;
    int _minimumamountofcoins = 30;
    Mode _mode = Mode::Mode_normal;
    // Mode -> (coin value -> weight); only the normal mode has a table.
    std::map<int, std::map<int, int>> _coinweights;
    std::unordered_set<Protocol_tinksession*> _listeners;
    std::map<State, float> _timeinstate;
    std::map<int, bool> _selecteditems;
    float _extratimefromitems = 0;  // seconds, fixed at set-up
    float _extratimefromskill = 0;  // seconds
    int _reverseconversionsremaining = 0;
    Resultofgame _result;
    float _extrascoretimeremaining = 0;  // seconds; may run below 0
    bool _extrascoreactive = false;
    float _extrascoremultiplier = 0;
    float _timesincecoinremoval = 0;  // seconds
    bool _payingout = false;
};
