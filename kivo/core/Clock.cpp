/*
 * Answers time queries in seconds, from an installed function when there is one and otherwise from
 * the standard chrono clocks. The two overrides are function-local statics, created on first use
 * and shared by the process.
 */
#include "kivo/core/Clock.h"

#include <chrono>

namespace kivo {

namespace {

// Returned by reference so the setters can assign to it; empty means the system clock.
std::function<double()>& monotonicSource() {
    static std::function<double()> source;
    return source;
}

std::function<double()>& wallSource() {
    static std::function<double()> source;
    return source;
}

}  // namespace

double Clock::monotonicSeconds() {
    if (monotonicSource()) return monotonicSource()();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double Clock::wallSeconds() {
    if (wallSource()) return wallSource()();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Clock::setMonotonicSource(std::function<double()> source) { monotonicSource() = std::move(source); }
void Clock::setWallSource(std::function<double()> source) { wallSource() = std::move(source); }

void Clock::reset() {
    monotonicSource() = nullptr;
    wallSource() = nullptr;
}

}  // namespace kivo
