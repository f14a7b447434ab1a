// A headless game world for scene tests: the director at the phone's design size, the generated
// "2x" resources, a fresh writable directory, silent audio, a recording platform side and fresh
// singletons. Step frames with `run(seconds)`, touch with `tap(point)`.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/app/Gameapplication.h"
#include "game/app/Testworld.h"
#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "game/profile/Nkourtime.h"
#include "game/promo/Nkpromoclientx.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkrandom.h"
#include "kivo/core/Clock.h"
#include "kivo/core/Director.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/Device.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/HttpClient.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "tests/kivo/io/TempDir.h"

class Gameworld : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Without the trailing "/", as the writable path always was.
        datadir = fs::path(datafolder.path()).parent_path();
        platform = Testworld::setupheadless(datadir.string(), std::string(TINKTINK_BINARY_DIR) + "/Resources");
        // The device's clocks run with the frames, from today: a life countdown or a login day
        // reads the same whether the machine is idle or loaded.
        clock.emplace(kivo::Clock::monotonicSeconds(), kivo::Clock::wallSeconds());
        clock->install();
    }

    void TearDown() override {
        Testworld::teardownheadless();
        clock.reset();
    }

    // Runs frames of 1/60 s for `seconds`, letting network answers arrive between them.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            kivo::HttpClient::getInstance()->poll(1);
            clock->advance(1.0 / 60);
            kivo::Director::getInstance()->step(1.0f / 60);
        }
    }

    void tap(kivo::Vec2 point) {
        kivo::Director* director = kivo::Director::getInstance();
        director->injectTouchBegan(1, point);
        director->injectTouchEnded(1, point);
    }

    // The short names ("btn.ogg") of the effects asked for since the last clear, oldest first.
    static std::vector<std::string> playedeffects() {
        std::vector<std::string> names;
        for (const kivo::AudioCall& call : kivo::AudioEngine::getInstance()->getRecordedCalls()) {
            if (call.kind != kivo::AudioCall::Kind::PlayEffect) continue;
            const std::string prefix = "oggsounds/tinkse_";
            names.push_back(call.path.rfind(prefix, 0) == 0 ? call.path.substr(prefix.size()) : call.path);
        }
        return names;
    }
    static bool played(const std::string& name) {
        std::vector<std::string> names = playedeffects();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    TempDir datafolder{"tinktink-test"};
    std::filesystem::path datadir;
    Nkospluginrecorder* platform = nullptr;
    // The device clocks of the test, advanced by run().
    std::optional<kivo::ManualClock> clock;
};
