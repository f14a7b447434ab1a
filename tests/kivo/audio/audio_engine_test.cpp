/*
 * Checks the audio engine through the list of calls it records, and the Vorbis decoder on its own.
 * The engine tests run on the silent backend with two short tones written to a temporary folder,
 * so they can compare handles, playing state and recorded values without sound hardware. The
 * decoder tests need no engine: they pass encoded bytes straight in and look at the PCM that comes
 * out.
 */
#include "kivo/io/AudioBackend.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/FileUtils.h"

#include "OggFixture.h"
#include "tests/kivo/io/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

using kivo::AudioCall;
using kivo::AudioEngine;
using Kind = kivo::AudioCall::Kind;

namespace {

class AudioEngineTest : public ::testing::Test {
protected:
    // The folder above oggsounds becomes the search path, which is why the tests ask for
    // "oggsounds/tap.ogg". The silent backend is chosen before any test body first asks for the
    // engine.
    void SetUp() override {
        dir_ = std::filesystem::path(folder_.path()).parent_path();
        std::filesystem::create_directories(dir_ / "oggsounds");
        const auto tone = audiotest::encodeTone(0.1, 440);
        audiotest::writeFile((dir_ / "oggsounds/tap.ogg").string(), tone);
        audiotest::writeFile((dir_ / "oggsounds/bgm.ogg").string(), tone);
        kivo::FileUtils::getInstance()->setSearchPaths({dir_.string()});
        AudioEngine::useSilentBackend();
    }
    // The backend choice and both singletons outlive a single test, so they are reset here instead
    // of leaking into the next one.
    void TearDown() override {
        AudioEngine::destroyInstance();
        AudioEngine::useDeviceBackend();
        kivo::FileUtils::destroyInstance();
    }
    TempDir folder_{"kivo-audio"};
    std::filesystem::path dir_;
};

TEST_F(AudioEngineTest, RecordsEffectsAsAskedAndPlaysNothingForMissingFiles) {
    auto* audio = AudioEngine::getInstance();
    ASSERT_TRUE(audio->isSilent());
    const unsigned a = audio->playEffect("oggsounds/tap.ogg", false, 1.5f);
    const unsigned b = audio->playEffect("oggsounds/tap.ogg", true, 0.8f, -0.5f, 0.25f);
    // Both a file that does not exist and an empty name give handle 0, the value that means
    // nothing was started.
    const unsigned missing = audio->playEffect("oggsounds/none.ogg");
    const unsigned empty = audio->playEffect("");
    audio->stopEffect(b);

    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(empty, 0u);

    const auto& calls = audio->getRecordedCalls();
    // Four plays and one stop. The two failed plays count as well, which puts the stop at index 4.
    // This is an ASSERT because the lines below index into the list.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].path, "oggsounds/tap.ogg");
    EXPECT_FLOAT_EQ(calls[0].pitch, 1.5f);
    EXPECT_FALSE(calls[0].loop);
    EXPECT_EQ(calls[0].handle, a);
    EXPECT_TRUE(calls[1].loop);
    EXPECT_FLOAT_EQ(calls[1].pan, -0.5f);
    EXPECT_FLOAT_EQ(calls[1].gain, 0.25f);
    // What the game asked for stays visible even when nothing could play.
    EXPECT_EQ(calls[2].path, "oggsounds/none.ogg");
    EXPECT_EQ(calls[2].handle, 0u);
    EXPECT_EQ(calls[4].kind, Kind::StopEffect);
    EXPECT_EQ(calls[4].handle, b);

    audio->clearRecordedCalls();
    EXPECT_TRUE(audio->getRecordedCalls().empty());
}

TEST_F(AudioEngineTest, OneMusicTrackAtATime) {
    auto* audio = AudioEngine::getInstance();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->preloadBackgroundMusic("oggsounds/bgm.ogg");
    audio->playBackgroundMusic("oggsounds/bgm.ogg", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("oggsounds/bgm.ogg", false);
    // A missing track replaces the playing one with silence rather than leaving it on.
    audio->playBackgroundMusic("oggsounds/gone.ogg", true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);

    std::vector<Kind> kinds;
    for (const AudioCall& call : audio->getRecordedCalls()) kinds.push_back(call.kind);
    // Asking whether music is playing leaves no entry, and neither does the failed track leave out
    // its own: it is the second PlayMusic in a row. The indexes used below are positions in this
    // list.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::PreloadMusic, Kind::PlayMusic, Kind::StopMusic, Kind::PlayMusic,
                                        Kind::PlayMusic, Kind::StopMusic}));
    EXPECT_TRUE(audio->getRecordedCalls()[1].loop);
    // A stop without an argument is recorded with release off; only the last call asked for it.
    EXPECT_FALSE(audio->getRecordedCalls()[2].release);
    EXPECT_TRUE(audio->getRecordedCalls()[5].release);
}

TEST_F(AudioEngineTest, VolumesAreClampedToTheUnitRange) {
    struct Case {
        float asked, kept;
    };
    // The cases share one engine, so each must overwrite the volume left by the one before. With
    // 1.5 asked, both getters give 1 while the record still says 1.5.
    for (const Case c : {Case{0.9f, 0.9f}, Case{0, 0}, Case{1, 1}, Case{1.5f, 1}, Case{-0.2f, 0}}) {
        auto* audio = AudioEngine::getInstance();
        audio->setEffectsVolume(c.asked);
        audio->setBackgroundMusicVolume(c.asked);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.kept) << c.asked;
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.kept) << c.asked;
        // The record keeps the value asked, so a test sees what the game did.
        EXPECT_FLOAT_EQ(audio->getRecordedCalls().back().volume, c.asked);
    }
}

TEST(OggDecoder, DecodesWholeFilesAndRejectsDamagedOnes) {
    const auto mono = audiotest::encodeTone(0.25, 440, 22050, 1);
    const auto stereo = audiotest::encodeTone(0.25, 440, 44100, 2);
    kivo::DecodedSound sound;
    ASSERT_TRUE(kivo::decodeOggVorbis(mono, sound));
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.sampleRate, 22050);
    // The size counts single values, not frames: about 5512 for mono here, and about 22050 for the
    // stereo tone below, whose tolerance is doubled to match its two channels.
    EXPECT_NEAR(static_cast<double>(sound.samples.size()), 0.25 * 22050, 64);
    ASSERT_TRUE(kivo::decodeOggVorbis(stereo, sound));
    EXPECT_EQ(sound.channels, 2);
    EXPECT_NEAR(static_cast<double>(sound.samples.size()), 2 * 0.25 * 44100, 128);

    EXPECT_FALSE(kivo::decodeOggVorbis({}, sound));
    // A run of equal bytes cannot contain the "OggS" mark that starts a page.
    EXPECT_FALSE(kivo::decodeOggVorbis(std::vector<uint8_t>(1000, 0x4f), sound));
    // Only the headers: nothing to play.
    EXPECT_FALSE(kivo::decodeOggVorbis(std::vector<uint8_t>(mono.begin(), mono.begin() + 60), sound));
    // A cap below the decoded size refuses the file instead of allocating it.
    EXPECT_FALSE(kivo::decodeOggVorbis(stereo, sound, 1000));
    // The stereo decode above filled this same object, so the check shows that old samples do not
    // survive a refusal.
    EXPECT_TRUE(sound.samples.empty());
}

// Every sound the content generator writes decodes to audible PCM.
TEST(OggDecoder, GeneratedSoundsDecode) {
    const std::filesystem::path sounds = std::filesystem::path(TINKTINK_BINARY_DIR) / "Resources/1x/oggsounds";
    // The sounds come from a separate generating step, so a build without them skips instead of
    // failing.
    if (!std::filesystem::exists(sounds)) GTEST_SKIP() << "no generated content";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sounds)) {
        if (entry.path().extension() != ".ogg") continue;
        SCOPED_TRACE(entry.path().string());
        ++seen;
        kivo::DecodedSound sound;
        ASSERT_TRUE(
            kivo::decodeOggVorbis(kivo::FileUtils::getInstance()->getDataFromFile(entry.path().string()), sound));
        int peak = 0;
        // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
        for (int16_t v : sound.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // About 3% of full scale, enough to tell a real sound from a file that decodes to near
        // silence.
        EXPECT_GT(peak, 1000);
    }
    // Catches a folder that exists but holds no .ogg file, where the loop would pass without
    // checking anything.
    EXPECT_GT(seen, 0);
    kivo::FileUtils::destroyInstance();
}

}  // namespace
