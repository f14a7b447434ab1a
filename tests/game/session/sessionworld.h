// A clean world for session tests: a fresh profile in a temporary writable directory, the
// recording platform side, no item offer, and a random source the test scripts.
#pragma once

#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/session/Tinksession.h"

class User;

// Draws come from `queued` first, then from a seeded engine, so a test names only the draws
// it cares about and stays repeatable otherwise.
struct Scriptedrandom {
    std::deque<uint32_t> queued;
    std::mt19937 rest{12345};
    int draws = 0;
    uint32_t next();
};

// Raw 32-bit draws that make Nkrandom's two-outcome and weighted draws land where a test wants.
constexpr uint32_t drawfirst = 0;           // the first outcome of any weighted draw
constexpr uint32_t drawlast = 0xFFFFFFFFu;  // the last outcome
// A draw that picks the weighted outcome whose running sum window holds `fraction` of the
// total (0 <= fraction < 1).
uint32_t drawat(double fraction);

// Every notice a session sends, one line each.
struct Sessionrecorder : Protocol_tinksession {
    std::vector<std::string> events;
    std::vector<Tinksession::State> states;
    Tinksession* session = nullptr;
    void scoreUpdated() override { events.push_back("score"); }
    void stateUpdated() override {
        events.push_back("state");
        if (session) states.push_back(session->state());
    }
    void sessionPropertyUpdated(Sessionproperty p) override {
        events.push_back("property " + std::to_string(static_cast<int>(p)));
    }
    void extrascorethroughskillended() override { events.push_back("extrascoreended"); }
    int count(const std::string& event) const;
};

class Sessionworld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    User* user() const;
    // Stamp-rally-2 missions reported to the platform since the last call, in report order.
    std::vector<int> reportedmissions();
    // The writable directory of this test.
    const std::string& datadir() const { return _datadir; }

    // 1 → 3: the stage's entering transition and start countdown have finished.
    static void begin(Tinksession& session);
    // From normal play to State_ended without extended time; the play's clock runs out first.
    void finish(Tinksession& session);

    Scriptedrandom random;
    Nkospluginrecorder* platform = nullptr;

private:
    std::string _datadir;
    size_t _callsseen = 0;
};
