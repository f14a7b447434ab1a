/*
 * Builds an isolated environment for each session test and drives a play through its states. SetUp
 * points the file layer at a new temporary folder and puts a recording platform plugin and a
 * scripted random source in place; TearDown resets the singletons and deletes the folder. Sessions
 * then draw from the queued numbers first and from the seeded engine after that, while begin and
 * finish supply the stage's notices in the order the state table needs.
 */
#include "sessionworld.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "game/app/Testworld.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/session/Sessionitems.h"
#include "game/util/Nkrandom.h"
#include "kivo/io/FileUtils.h"

uint32_t Scriptedrandom::next() {
    ++draws;
    if (!queued.empty()) {
        uint32_t value = queued.front();
        queued.pop_front();
        return value;
    }
    return static_cast<uint32_t>(rest());
}

// Scales the fraction to the 32-bit range: 0.5 becomes 2147483648. The fraction must stay below 1,
// as 4294967296 does not fit the type.
uint32_t drawat(double fraction) { return static_cast<uint32_t>(fraction * 4294967296.0); }

int Sessionrecorder::count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event;
    return n;
}

void Sessionworld::SetUp() {
    // Every profile change is an fsynced save; on a memory file system thousands of plays stay
    // quick.
    std::error_code error;
    std::string folder = std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
                             ? std::string("/dev/shm")
                             : std::filesystem::temp_directory_path().string();
    std::string base = folder + "/tinktink-session-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    _datadir = name.data();
    Testworld::resetgamesingletons();
    kivo::FileUtils::getInstance()->setWritablePath(_datadir + "/");

    auto recorder = std::make_unique<Nkospluginrecorder>();
    platform = recorder.get();
    Nkosplugin::setinstancefortesting(std::move(recorder));
    Nkrandom::setsourcefortesting([this] { return random.next(); });
}

void Sessionworld::TearDown() {
    Testworld::resetgamesingletons();
    kivo::FileUtils::getInstance()->setWritablePath("");
    std::error_code ignored;
    std::filesystem::remove_all(_datadir, ignored);
}

User* Sessionworld::user() const { return Engine::sharedInstance()->user(); }

std::vector<int> Sessionworld::reportedmissions() {
    std::vector<int> missions;
    // _callsseen persists between calls, so a test can call this once and drop the result to skip
    // earlier reports.
    for (; _callsseen < platform->calls.size(); ++_callsseen) {
        const std::string& call = platform->calls[_callsseen];
        const std::string prefix = "notecompletedachievement ";
        if (call.rfind(prefix, 0) != 0) continue;
        std::string id = call.substr(prefix.size());
        for (int mission : User::allstamprally2missionindexes()) {
            if (User::achievementidentifierforrally2mission(mission) == id) missions.push_back(mission);
        }
    }
    return missions;
}

void Sessionworld::begin(Tinksession& session) {
    session.start();
    session.notepreparationsbeforestartended();
}

void Sessionworld::finish(Tinksession& session) {
    // Spending exactly the remaining seconds moves the play to State_timesup, which the next check
    // relies on.
    if (session.state() == Tinksession::State::State_started) session.tick(session.currentremainingseconds());
    if (session.state() == Tinksession::State::State_timesup) {
        // No extended time on offer (a tournament draws nothing here).
        if (!session.isTournament()) random.queued.push_front(drawlast);
        session.tick(2.0f);
    }
    session.noteafterextendedtimeFinished();
    session.notelastbonusended();
}
