// A clean world for one profile test: an empty writable folder, a recording platform side, a
// hand-driven clock, a scripted random source, UTC as the local time zone, no server time, and
// fresh singletons before and after.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "game/app/Testworld.h"
#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "game/profile/Nkourtime.h"
#include "game/profile/Nksaves.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkrandom.h"
#include "kivo/core/Clock.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/HttpClient.h"

class Profiletest : public ::testing::Test {
protected:
    // 2016-05-02 09:00:00 UTC.
    static constexpr double startwall = 1462179600.0;

    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        std::string pattern = (std::filesystem::temp_directory_path() / "tinktink-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
        resetsingletons();
        kivo::FileUtils::getInstance()->setWritablePath(dir);
        // Nothing listens here: a question for real time without an offset fails quietly.
        Appconfig::shared().timeserver = "http://127.0.0.1:9";
        auto recorder = std::make_unique<Nkospluginrecorder>();
        platform = recorder.get();
        Nkosplugin::setinstancefortesting(std::move(recorder));
        clock.install();
        Nkrandom::setsourcefortesting([this] { return nextdraw(); });
    }

    void TearDown() override {
        resetsingletons();
        kivo::Clock::reset();
        kivo::FileUtils::getInstance()->setWritablePath("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void resetsingletons() {
        Testworld::resetgamesingletons();
        kivo::HttpClient::destroyInstance();
    }

    // The game restarts: everything in memory is gone, the files stay.
    void restart() {
        Engine::resetfortesting();
        Nkourtime::resetfortesting();
    }

    // A new install's profile on the next start: "u" and its generation are gone.
    void forgettheprofile() {
        restart();
        std::error_code ec;
        std::filesystem::remove(dir + "u", ec);
        std::filesystem::remove(dir + "u.lastgood", ec);
    }

    Engine* engine() { return Engine::sharedInstance(); }
    User* user() { return engine()->user(); }

    // Server time known and equal to the device time (offset 0) from now on.
    void knowservertime(double offset = 0) { Nkourtime::sharedInstance()->setTheOffset(offset); }

    // The next weighted draw over `weights` lands on `key`.
    void drawnext(const std::map<int, int>& weights, int key) {
        long long total = 0, before = 0;
        for (const auto& [k, w] : weights) {
            if (k < key) before += w;
            total += w;
        }
        double x = (static_cast<double>(before) + 0.5) / static_cast<double>(total);
        draws.push_back(static_cast<uint32_t>(std::floor(x * 4294967296.0)));
    }

    uint32_t nextdraw() {
        if (draws.empty()) return 0;
        uint32_t r = draws.front();
        draws.pop_front();
        return r;
    }

    bool fileexists(const std::string& name) const { return std::filesystem::exists(dir + name); }
    kivo::ValueMap readdocument(const std::string& name) const {
        return kivo::FileUtils::getInstance()->getValueMapFromFile(dir + name);
    }
    bool writedocument(const std::string& name, const kivo::ValueMap& doc) const {
        return kivo::FileUtils::getInstance()->writeValueMapToFile(doc, dir + name);
    }
    void writetext(const std::string& name, const std::string& text) const {
        kivo::FileUtils::getInstance()->writeStringToFile(text, dir + name);
    }

    std::string dir;
    Nkospluginrecorder* platform = nullptr;
    kivo::ManualClock clock{5000.0, startwall};
    std::deque<uint32_t> draws;
};
