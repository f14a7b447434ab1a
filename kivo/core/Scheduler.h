// Scheduler: what runs every frame, in a fixed order.
//
// Order within one `update(dt)`:
//   1. per-frame updates, by ascending priority, in order of scheduling among equals
//      (the ActionManager runs first, at the lowest priority);
//   2. keyed callbacks, in order of scheduling.
// Callbacks may schedule and unschedule anything, themselves included: what is added during a
// frame runs from the next frame on, what is removed never runs again.
//
// Targets are opaque pointers that only group entries (for pausing and unscheduling); the
// scheduler never owns them. Nodes unschedule everything of theirs when they are destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kivo {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = 0xfffffffe;
    // The priority of engine services that must run before anything of the game.
    static constexpr int PRIORITY_SYSTEM = INT32_MIN;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Keyed callback: `callback(secondsSinceLastCall)` every `interval` seconds (0 = every
    // frame). Scheduling a key that exists for the target only changes its interval.
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key);
    // After `delay` seconds, then `repeat` more times every `interval` (REPEAT_FOREVER: always).
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // One per-frame update per target; scheduling it again changes nothing.
    void scheduleUpdate(Callback callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(const void* target) const;

    void unscheduleAllForTarget(void* target);
    // Everything, engine services included (used when the Director is torn down).
    void unscheduleAll();

    // A paused target keeps its entries but none of them runs; entries scheduled for it later
    // take the paused state they are given.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    // Multiplies every dt handed to callbacks (slow motion, fast-forward). Default 1.
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    void update(float dt);

private:
    struct UpdateEntry;
    struct Timer;

    void retire(bool& dead, Callback& callback);
    void compact();

    std::vector<std::unique_ptr<UpdateEntry>> _updates;
    std::vector<std::unique_ptr<UpdateEntry>> _pendingUpdates;
    std::unordered_map<const void*, UpdateEntry*> _updateByTarget;
    std::vector<std::unique_ptr<Timer>> _timers;
    std::unordered_map<const void*, std::vector<Timer*>> _timersByTarget;
    float _timeScale = 1;
    bool _updating = false;
    bool _needsCompaction = false;
};

}  // namespace kivo
