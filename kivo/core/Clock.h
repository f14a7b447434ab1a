// The clocks the engine and the game read, each replaceable in tests.
//
// Nothing in kivo reads a clock on its own: the desktop host measures frame time through
// `Clock::monotonicSeconds()` and passes it to `Director::step(dt)`; game rules that need the
// device's calendar time read `Clock::wallSeconds()`. Tests install their own sources and call
// `Clock::reset()` afterwards.
#pragma once

#include <functional>

namespace kivo {

class Clock {
public:
    // Seconds on a clock that never jumps (not affected by changes of the device time).
    static double monotonicSeconds();
    // Seconds since the Unix epoch as the device believes them (may jump when the user sets it).
    static double wallSeconds();

    static void setMonotonicSource(std::function<double()> source);
    static void setWallSource(std::function<double()> source);
    // Back to the system clocks.
    static void reset();
};

// A hand-driven clock for tests: `ManualClock clock; clock.install(); clock.advance(1.5);`
class ManualClock {
public:
    explicit ManualClock(double monotonic = 1000.0, double wall = 1.7e9) : _monotonic(monotonic), _wall(wall) {}
    ~ManualClock() { Clock::reset(); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void install() {
        Clock::setMonotonicSource([this] { return _monotonic; });
        Clock::setWallSource([this] { return _wall; });
    }
    // Time passes: both clocks move together.
    void advance(double seconds) {
        _monotonic += seconds;
        _wall += seconds;
    }
    // The user changes the device time: only the wall clock moves.
    void setWall(double wall) { _wall = wall; }
    double monotonic() const { return _monotonic; }
    double wall() const { return _wall; }

private:
    double _monotonic;
    double _wall;
};

}  // namespace kivo
