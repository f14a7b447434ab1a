// Scheduler: the service form used by engine services (opaque targets), frame order, pausing,
// and changes made from inside callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/core/Scheduler.h"

namespace kivo {
namespace {

// Registration order is mixed here, so the log matches only if update() does the ordering:
// scheduleUpdate callbacks run first, the system priority ahead of 0 and equal priorities by
// registration, and keyed callbacks follow in the order they were added.
TEST(SchedulerTest, UpdatesByPriorityThenKeyedCallbacks) {
    Scheduler scheduler;
    std::vector<std::string> log;
    // These ints are never read. Their addresses serve as the targets' identities, so they can
    // stay uninitialised but must outlive the scheduling.
    int a, b, c, d;
    scheduler.schedule([&](float) { log.push_back("keyed a"); }, &a, 0, false, "k");
    scheduler.scheduleUpdate([&](float) { log.push_back("update 0 first"); }, &b, 0, false);
    scheduler.scheduleUpdate([&](float) { log.push_back("update system"); }, &c, Scheduler::PRIORITY_SYSTEM, false);
    scheduler.scheduleUpdate([&](float) { log.push_back("update 0 second"); }, &d, 0, false);
    scheduler.schedule([&](float) { log.push_back("keyed d"); }, &d, 0, false, "k");
    // One update per target: a second one is ignored.
    scheduler.scheduleUpdate([&](float) { log.push_back("duplicate"); }, &b, -10, false);
    scheduler.update(0.1f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"update system", "update 0 first", "update 0 second", "keyed a", "keyed d"}));
    // Keyed callbacks and updates are looked up separately: b has only an update, so asking for
    // key "k" on it finds nothing.
    EXPECT_TRUE(scheduler.isUpdateScheduled(&b));
    EXPECT_TRUE(scheduler.isScheduled("k", &d));
    EXPECT_FALSE(scheduler.isScheduled("k", &b));
}

TEST(SchedulerTest, IntervalsRepeatsAndDelays) {
    struct Case {
        std::string name;
        float interval;
        unsigned repeat;
        float delay;
        int frames;
        std::vector<float> calls;  // dt handed to each call
    };
    // With frames of 0.25 s, the 0.6 s delay is first passed on the third frame, so the single
    // call receives 0.75, the whole time waited. In the last case the delay ends on frame 1 and
    // the repeats fall on frames 3 and 5. A repeat count of 2 therefore means three calls, and a
    // count of 0 means one.
    const std::vector<Case> cases = {
        {"every frame", 0, Scheduler::REPEAT_FOREVER, 0, 3, {0.25f, 0.25f, 0.25f}},
        {"every half second", 0.5f, Scheduler::REPEAT_FOREVER, 0, 5, {0.5f, 0.5f}},
        // A frame longer than the interval makes one call with the whole time.
        {"interval shorter than a frame", 0.1f, Scheduler::REPEAT_FOREVER, 0, 2, {0.25f, 0.25f}},
        {"once after a delay", 0, 0, 0.6f, 8, {0.75f}},
        {"delay then two repeats", 0.5f, 2, 0.25f, 10, {0.25f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        std::vector<float> calls;
        int target;
        scheduler.schedule([&](float dt) { calls.push_back(dt); }, &target, c.interval, c.repeat, c.delay, false, "t");
        // Sums of 0.25 are exact in binary floating point, which is why the recorded times can be
        // compared for equality.
        for (int i = 0; i < c.frames; ++i) scheduler.update(0.25f);
        EXPECT_EQ(calls, c.calls);
        // An entry with a finite repeat count is dropped after its last call, while a forever
        // entry stays scheduled.
        EXPECT_EQ(scheduler.isScheduled("t", &target), c.repeat == Scheduler::REPEAT_FOREVER);
    }
}

TEST(SchedulerTest, PausedTargetsAndTimeScale) {
    Scheduler scheduler;
    int target, other;
    float sum = 0, otherSum = 0;
    scheduler.schedule([&](float dt) { sum += dt; }, &target, 0, false, "a");
    scheduler.scheduleUpdate([&](float dt) { sum += dt; }, &target, 0, false);
    scheduler.schedule([&](float dt) { otherSum += dt; }, &other, 0, true, "paused from the start");
    // Pausing goes by target, so this one call silences both the keyed callback and the update
    // added above.
    scheduler.pauseTarget(&target);
    EXPECT_TRUE(scheduler.isTargetPaused(&target));
    scheduler.update(1);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(otherSum, 0);
    scheduler.resumeTarget(&target);
    scheduler.resumeTarget(&other);
    // The second spent paused is not made up later: the sums below hold only the scaled frame
    // after resuming.
    scheduler.setTimeScale(0.5f);
    scheduler.update(1);
    EXPECT_EQ(sum, 1.0f);  // two callbacks, half a second each
    EXPECT_EQ(otherSum, 0.5f);
}

TEST(SchedulerTest, CallbacksMayScheduleAndUnscheduleAnything) {
    Scheduler scheduler;
    std::vector<std::string> log;
    int a, b, c;
    scheduler.schedule(
        [&](float) {
            log.push_back("a");
            // The lines after this still use the lambda's captures, so the scheduler has to keep a
            // running callback alive until it returns, even once it is unscheduled.
            scheduler.unschedule("a", &a);  // itself
            scheduler.unscheduleAllForTarget(&b);
            scheduler.schedule([&](float) { log.push_back("c"); }, &c, 0, false, "c");
            scheduler.scheduleUpdate([&](float) { log.push_back("c update"); }, &c, -1, false);
        },
        &a, 0, false, "a");
    scheduler.schedule([&](float) { log.push_back("b"); }, &b, 0, false, "b");
    scheduler.scheduleUpdate([&](float) { log.push_back("b update"); }, &b, 0, false);
    scheduler.update(0.1f);
    // The update of b ran before a could remove it, but its keyed callback came later in the same
    // frame and was dropped. Both callbacks added for c wait for the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"b update", "a"}));
    log.clear();
    scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"c update", "c"}));

    // A one-shot may schedule its own key again from inside its call.
    log.clear();
    int d;
    std::function<void(float)> again = [&](float) {
        log.push_back("d");
        // The log was just cleared, so its size counts the runs: after the first and second it is
        // 1 and 2 and the callback schedules itself again, after the third it stops, leaving later
        // frames empty.
        if (log.size() < 3) scheduler.schedule(again, &d, 0, 0, 0, false, "d");
    };
    scheduler.schedule(again, &d, 0, 0, 0, false, "d");
    // The two callbacks on c repeat forever and would otherwise add their own entries to the log
    // that counts the runs of d.
    scheduler.unscheduleAllForTarget(&c);
    for (int i = 0; i < 5; ++i) scheduler.update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"d", "d", "d"}));
    // Unscheduling what does not exist is harmless.
    scheduler.unschedule("none", &d);
    scheduler.unscheduleUpdate(&d);
    scheduler.unscheduleAll();
    scheduler.update(0.1f);
}

}  // namespace
}  // namespace kivo
