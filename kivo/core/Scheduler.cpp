/*
 * Runs per-frame updates from a list sorted by priority, then keyed timers that gather elapsed
 * time until they are due. The vectors own the entries, while the maps by target hold plain
 * pointers into them for lookup. Removing an entry takes it out of its map at once but only marks
 * it dead in the vector, so the indices of a running frame stay valid. `compact` destroys dead
 * entries between frames. `_updating` decides whether additions and releases happen now or wait.
 */
#include "kivo/core/Scheduler.h"

#include <algorithm>

namespace kivo {

// A dead entry is no longer in the map, so its target may already own a new one.
struct Scheduler::UpdateEntry {
    Callback callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool dead = false;
};

struct Scheduler::Timer {
    Callback callback;
    void* target = nullptr;
    std::string key;
    double interval = 0;
    double delay = 0;
    // Seconds gathered since the last call (or since scheduling).
    double elapsed = 0;
    // Calls left after the first one; REPEAT_FOREVER never runs out.
    unsigned repeat = REPEAT_FOREVER;
    // Selects the threshold for `elapsed`: the delay until the first call, the interval
    // afterwards.
    bool waitingForDelay = false;
    bool paused = false;
    bool dead = false;
};

Scheduler::Scheduler() = default;

// Sweeps while the members are still intact, since destroyed callbacks may call back into the
// scheduler.
Scheduler::~Scheduler() { unscheduleAll(); }

// ---- keyed callbacks ----

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
    // With no delay the first call comes after one full interval, not at once.
    schedule(std::move(callback), target, interval, REPEAT_FOREVER, 0, paused, key);
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    if (!callback) return;
    auto& list = _timersByTarget[target];
    for (Timer* timer : list) {
        if (timer->key == key) {
            // The new callback, repeat, delay and paused state are dropped, and the time gathered
            // so far is kept: going from 1 to 0.5 seconds with 0.8 elapsed makes the timer due on
            // its next unpaused update.
            timer->interval = std::max(0.0f, interval);
            return;
        }
    }
    auto timer = std::make_unique<Timer>();
    timer->callback = std::move(callback);
    timer->target = target;
    timer->key = key;
    // A negative interval becomes 0, which means every frame.
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    timer->repeat = repeat;
    timer->waitingForDelay = delay > 0;
    timer->paused = paused;
    // The plain pointer stays valid when `_timers` grows or is compacted, because only the owning
    // pointers move.
    list.push_back(timer.get());
    _timers.push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, void* target) {
    auto it = _timersByTarget.find(target);
    if (it == _timersByTarget.end()) return;
    auto& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->key == key) {
            Timer* timer = list[i];
            list.erase(list.begin() + long(i));
            // Destroys the list that `list` refers to. Both map changes come before `retire`,
            // whose release of the callback may re-enter and alter the map.
            if (list.empty()) _timersByTarget.erase(it);
            retire(timer->dead, timer->callback);
            return;
        }
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    auto it = _timersByTarget.find(target);
    if (it == _timersByTarget.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Timer* t) { return t->key == key; });
}

// ---- per-frame updates ----

void Scheduler::scheduleUpdate(Callback callback, void* target, int priority, bool paused) {
    if (!callback || _updateByTarget.count(target)) return;
    auto entry = std::make_unique<UpdateEntry>();
    entry->callback = std::move(callback);
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    _updateByTarget[target] = entry.get();
    // Inserting into the sorted list during a frame would shift the entries being walked, so the
    // new one is parked until the frame ends.
    if (_updating) {
        _pendingUpdates.push_back(std::move(entry));
        return;
    }
    // Finds the place after all equal priorities: a new 0 among 0, 0, 5 goes third, which keeps
    // scheduling order among equals.
    auto at = std::upper_bound(_updates.begin(), _updates.end(), priority,
                               [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
    _updates.insert(at, std::move(entry));
}

void Scheduler::unscheduleUpdate(void* target) {
    auto it = _updateByTarget.find(target);
    if (it == _updateByTarget.end()) return;
    UpdateEntry* entry = it->second;
    _updateByTarget.erase(it);
    retire(entry->dead, entry->callback);
}

bool Scheduler::isUpdateScheduled(const void* target) const { return _updateByTarget.count(target) > 0; }

// ---- targets ----

void Scheduler::unscheduleAllForTarget(void* target) {
    unscheduleUpdate(target);
    auto it = _timersByTarget.find(target);
    if (it == _timersByTarget.end()) return;
    // The list leaves the map before any callback is released, so re-entrant calls for this target
    // never see it half removed.
    std::vector<Timer*> timers = std::move(it->second);
    _timersByTarget.erase(it);
    for (Timer* timer : timers) retire(timer->dead, timer->callback);
}

void Scheduler::unscheduleAll() {
    // Marks directly instead of calling `retire`, which could release callbacks that change the
    // maps during the walk.
    for (auto& [target, entry] : _updateByTarget) entry->dead = true;
    _updateByTarget.clear();
    for (auto& [target, list] : _timersByTarget)
        for (Timer* timer : list) timer->dead = true;
    _timersByTarget.clear();
    _needsCompaction = true;
    // Within a frame the sweep is left to the end of `update`.
    if (!_updating) compact();
}

void Scheduler::pauseTarget(void* target) {
    if (auto it = _updateByTarget.find(target); it != _updateByTarget.end()) it->second->paused = true;
    if (auto it = _timersByTarget.find(target); it != _timersByTarget.end())
        for (Timer* timer : it->second) timer->paused = true;
}

// Paused timers gather no time, so one paused at 0.4 of 1 second still has 0.6 to go.
void Scheduler::resumeTarget(void* target) {
    if (auto it = _updateByTarget.find(target); it != _updateByTarget.end()) it->second->paused = false;
    if (auto it = _timersByTarget.find(target); it != _timersByTarget.end())
        for (Timer* timer : it->second) timer->paused = false;
}

bool Scheduler::isTargetPaused(const void* target) const {
    // One entry answers for the target, the per-frame update before the first timer, though
    // entries added later may differ. A target with no entries counts as not paused.
    if (auto it = _updateByTarget.find(target); it != _updateByTarget.end()) return it->second->paused;
    if (auto it = _timersByTarget.find(target); it != _timersByTarget.end() && !it->second.empty())
        return it->second.front()->paused;
    return false;
}

// ---- the frame ----

void Scheduler::retire(bool& dead, Callback& callback) {
    // Set before the callback is released, so code run by that release already finds the entry
    // dead.
    dead = true;
    _needsCompaction = true;
    // Outside a frame nothing can be running the callback, so whatever it holds goes now; the
    // empty entry is swept at the next frame (sweeping here would cost a pass per removal).
    // Inside a frame the callback may be the one running: it is released by the sweep.
    if (!_updating) {
        Callback released = std::move(callback);
    }
}

void Scheduler::compact() {
    // Callbacks destroyed here may capture owning handles whose release unschedules more; the
    // entries are moved out first so that such re-entry sees a consistent scheduler.
    std::vector<std::unique_ptr<UpdateEntry>> deadUpdates;
    std::vector<std::unique_ptr<Timer>> deadTimers;
    while (_needsCompaction) {
        // Cleared before the sweep: destroying the callbacks below may retire further entries,
        // which sets it again and brings another pass.
        _needsCompaction = false;
        for (auto& e : _updates)
            if (e->dead) deadUpdates.push_back(std::move(e));
        std::erase_if(_updates, [](const auto& e) { return !e; });
        for (auto& e : _pendingUpdates)
            if (e->dead) deadUpdates.push_back(std::move(e));
        std::erase_if(_pendingUpdates, [](const auto& e) { return !e; });
        for (auto& t : _timers)
            if (t->dead) deadTimers.push_back(std::move(t));
        std::erase_if(_timers, [](const auto& t) { return !t; });
        deadUpdates.clear();
        deadTimers.clear();
    }
}

void Scheduler::update(float frameDt) {
    // A callback that calls `update` gets no nested frame.
    if (_updating) return;
    if (_needsCompaction) compact();
    _updating = true;
    // Scaled once, so a time scale changed by a callback applies from the next frame.
    float dt = frameDt * _timeScale;

    size_t updateCount = _updates.size();
    for (size_t i = 0; i < updateCount; ++i) {
        UpdateEntry* entry = _updates[i].get();
        if (!entry->dead && !entry->paused) entry->callback(dt);
    }

    // Timers appended by a timer callback lie past this count and start gathering time in the next
    // frame.
    size_t timerCount = _timers.size();
    for (size_t i = 0; i < timerCount; ++i) {
        // Held as a plain pointer because a callback that schedules may reallocate `_timers`.
        Timer* timer = _timers[i].get();
        if (timer->dead || timer->paused) continue;
        timer->elapsed += dt;
        bool due = timer->waitingForDelay ? timer->elapsed >= timer->delay : timer->elapsed >= timer->interval;
        if (!due) continue;
        float since = float(timer->elapsed);
        timer->waitingForDelay = false;
        // The overshoot is reported, not carried over: with interval 1 and frames of 0.4 the call
        // comes on the third frame with about 1.2, and counting restarts at 0. A timer is thus
        // called at most once per frame.
        timer->elapsed = 0;
        // Tested before the decrement, so repeat 2 gives three calls: they see 2, 1 and 0, and the
        // third is the last.
        bool last = timer->repeat == 0;
        if (!last && timer->repeat != REPEAT_FOREVER) --timer->repeat;
        // Unscheduled before the call, so that the callback may schedule the same key anew.
        if (last) unschedule(timer->key, timer->target);
        // Still callable after the unscheduling above, because during a frame `retire` leaves the
        // callback in place.
        timer->callback(since);
    }

    // Cleared first, so that anything scheduled or retired by the sweep below is handled at once.
    _updating = false;
    for (auto& entry : _pendingUpdates) {
        // Scheduled and unscheduled within the same frame: it never ran and goes with the clear
        // below.
        if (entry->dead) continue;
        int priority = entry->priority;
        auto at = std::upper_bound(_updates.begin(), _updates.end(), priority,
                                   [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
        _updates.insert(at, std::move(entry));
    }
    _pendingUpdates.clear();
    if (_needsCompaction) compact();
}

}  // namespace kivo
