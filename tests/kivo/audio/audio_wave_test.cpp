// Plays through OpenAL Soft's "wave" backend, which mixes in real time into a WAV file, and
// reads the file back: the samples exist and a pitch of 2 halves a tone's length.

#include "kivo/io/AudioEngine.h"
#include "kivo/io/FileUtils.h"

#include "OggFixture.h"
#include "tests/kivo/io/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::vector<int16_t> readWavSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return samples;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            const std::size_t n = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
            samples.resize(n);
            std::memcpy(samples.data(), bytes.data() + at + 8, n * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// Lengths (in samples) of the stretches that are audible, merging gaps shorter than minGap.
std::vector<std::size_t> audibleRuns(const std::vector<int16_t>& samples, int threshold, std::size_t minGap) {
    std::vector<std::size_t> runs;
    std::size_t start = 0, lastLoud = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < threshold) continue;
        if (inRun && i - lastLoud > minGap) {
            runs.push_back(lastLoud - start + 1);
            inRun = false;
        }
        if (!inRun) {
            start = i;
            inRun = true;
        }
        lastLoud = i;
    }
    if (inRun) runs.push_back(lastLoud - start + 1);
    return runs;
}

// The backend mixes on its own thread in real time and appends to the file as it goes. Waiting
// for the file to grow (rather than for the clock) keeps the test right on a loaded machine,
// where the mixer may run late.
std::uintmax_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

void waitUntilMixed(const std::string& path, std::uintmax_t from, double seconds) {
    const std::uintmax_t target = from + static_cast<std::uintmax_t>(seconds * 44100 * 2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fileSize(path) < target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(AudioWaveBackend, SamplesAreWrittenAndPitchChangesTheLength) {
    const TempDir folder("kivo-wave");
    const auto dir = std::filesystem::path(folder.path()).parent_path();
    const std::string wav = (dir / "out.wav").string();
    const std::string conf = (dir / "alsoft.conf").string();
    {
        std::ofstream out(conf);
        out << "[general]\nfrequency = 44100\nchannels = mono\nsample-type = int16\n"
            << "[wave]\nfile = " << wav << "\n";
        out.close();
        ASSERT_TRUE(out) << conf;
    }
    // Before the first OpenAL call: the library reads its configuration once per process.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

    audiotest::writeFile((dir / "tone.ogg").string(), audiotest::encodeTone(0.4, 440));
    kivo::FileUtils::getInstance()->setSearchPaths({dir.string()});

    auto* audio = kivo::AudioEngine::getInstance();
    ASSERT_FALSE(audio->isSilent());
    std::uintmax_t at = fileSize(wav);
    EXPECT_NE(audio->playEffect("tone.ogg"), 0u);
    waitUntilMixed(wav, at, 0.7);
    at = fileSize(wav);
    EXPECT_NE(audio->playEffect("tone.ogg", false, 2.0f), 0u);
    waitUntilMixed(wav, at, 0.5);
    kivo::AudioEngine::destroyInstance();  // closes the device, which completes the file

    const auto samples = readWavSamples(wav);
    ASSERT_GT(samples.size(), 44100u / 2);
    const auto runs = audibleRuns(samples, 2000, 2000);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(static_cast<double>(runs[0]), 0.4 * 44100, 0.05 * 44100);
    EXPECT_NEAR(static_cast<double>(runs[1]) / static_cast<double>(runs[0]), 0.5, 0.06);

    kivo::FileUtils::destroyInstance();
}

}  // namespace
