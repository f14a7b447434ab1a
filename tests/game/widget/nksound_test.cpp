/*
 * Drives the sound helpers against the audio engine's silent backend and reads back the calls the
 * engine recorded. Each test gets a new engine, so the record starts empty, and the newest entry
 * shows what the helper asked for. Teardown also removes the scripted random source, which would
 * otherwise reach later tests.
 */
#include "game/widget/Nksound.h"
#include "game/util/Nkrandom.h"
#include "kivo/io/AudioEngine.h"

#include <gtest/gtest.h>

namespace {

class NksoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        kivo::AudioEngine::useSilentBackend();
        kivo::AudioEngine::destroyInstance();
        audio = kivo::AudioEngine::getInstance();
    }
    void TearDown() override {
        kivo::AudioEngine::destroyInstance();
        Nkrandom::setsourcefortesting(nullptr);
    }
    // Valid only after at least one recorded call, since back() on an empty record is undefined.
    const kivo::AudioCall& last() const { return audio->getRecordedCalls().back(); }
    kivo::AudioEngine* audio = nullptr;
};

}  // namespace

TEST_F(NksoundTest, VolumesAreHundredths) {
    // Settings run from 0 to 100 and the engine takes 0 to 1, so 90 becomes 0.9. Effects and music
    // are set separately.
    const std::pair<int, float> cases[] = {{0, 0.0f}, {90, 0.9f}, {100, 1.0f}};
    for (const auto& [setting, volume] : cases) {
        Nksound::setVolume(setting);
        EXPECT_FLOAT_EQ(last().volume, volume);
        Nksound::setBgmvolume(setting);
        EXPECT_EQ(last().kind, kivo::AudioCall::Kind::MusicVolume);
        EXPECT_FLOAT_EQ(last().volume, volume);
    }
}

TEST_F(NksoundTest, NamesBecomeAssetPaths) {
    Nksound::playeffect("coin.ogg", 1.5f, true);
    EXPECT_EQ(last().path, "oggsounds/tinkse_coin.ogg");
    EXPECT_FLOAT_EQ(last().pitch, 1.5f);
    EXPECT_TRUE(last().loop);
    EXPECT_FLOAT_EQ(last().pan, 0.0f);
    EXPECT_FLOAT_EQ(last().gain, 1.0f);

    Nksound::pon();
    // Kept as a copy, because last() refers to a different call once cancel() has played.
    std::string confirm = last().path;
    Nksound::cancel();
    EXPECT_EQ(last().path, confirm);
    EXPECT_EQ(confirm, "oggsounds/tinkse_btn.ogg");

    Nksound::bgmplay("title.ogg", true);
    EXPECT_EQ(last().path, "oggsounds/tinkbgm_title.ogg");
    Nksound::bgmstop();
    EXPECT_EQ(last().kind, kivo::AudioCall::Kind::StopMusic);
    // Stopping the music does not ask the engine to release it.
    EXPECT_FALSE(last().release);
}

TEST_F(NksoundTest, RandomEffectFromTheList) {
    // An empty list has nothing to pick from: the answer is id 0 and the engine is never called.
    EXPECT_EQ(Nksound::playrandomeffect({}), 0u);
    EXPECT_TRUE(audio->getRecordedCalls().empty());
    Nkrandom::setsourcefortesting([] { return 0xFFFFFFFFu; });
    Nksound::playrandomeffect({"only.ogg"});
    EXPECT_EQ(last().path, "oggsounds/tinkse_only.ogg");
    Nksound::playrandomeffect({"a.ogg", "b.ogg", "c.ogg"}, 2.0f);
    EXPECT_EQ(last().path, "oggsounds/tinkse_a.ogg");  // 0xFFFFFFFF mod 3 = 0
    EXPECT_FALSE(last().loop);
}
