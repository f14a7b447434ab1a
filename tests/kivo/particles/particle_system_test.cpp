/*
 * Builds ParticleSystems from dictionaries and plist files and checks counts, motion, texture
 * choice and tolerance of bad values. All tests but the last start from the same still emitter,
 * change a few keys and step the result in fixed time steps, so the expected numbers can be worked
 * out on paper. Textures, director and file access are process-wide singletons, which the fixture
 * drops after each test. The last test reads effects from the build directory and is skipped when
 * they are absent.
 */
#include "kivo/scene/ParticleSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <limits>

#include "kivo/core/Director.h"
#include "kivo/io/Codec.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
#include "kivo/io/Plist.h"
#include "kivo/render/Texture2D.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"
#include "tests/kivo/io/TempDir.h"

using kivo::ParticleSystem;
using kivo::RefPtr;
using kivo::Value;
using kivo::ValueMap;

namespace {

// A quiet emitter: no motion, no variances, so counts and values are exact.
ValueMap baseDict() {
    // At 10 a second and 5 seconds of life about 50 particles are alive at once, below the cap of
    // 100. The negative duration lets emission go on without end. At half life the size is 20 and
    // the alpha 0.5.
    return {{"maxParticles", Value(100)},
            {"particleLifespan", Value(5.0)},
            {"emissionRate", Value(10.0)},
            {"duration", Value(-1.0)},
            {"angle", Value(90.0)},
            {"speed", Value(0.0)},
            {"startParticleSize", Value(10.0)},
            {"finishParticleSize", Value(30.0)},
            {"startColorAlpha", Value(1.0)},
            {"finishColorAlpha", Value(0.0)},
            {"blendFuncSource", Value(770)},
            {"blendFuncDestination", Value(1)}};
}

// Callers tell pictures apart by width, so the uniform content does not matter. The product is
// computed as int before the cast, so sizes must stay small.
std::vector<uint8_t> tinyPng(int w, int h) {
    auto image = kivo::makeRef<kivo::Image>();
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), 200);
    EXPECT_TRUE(image->initWithRawData(pixels, w, h));
    return image->encodePNG();
}

void run(ParticleSystem& system, float seconds, float dt = 1.0f / 60) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) system.update(dt);
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(folder_.path()).parent_path();
        std::filesystem::create_directories(dir_ / "particles");
    }
    // Cached textures and the search paths set for generated content would otherwise reach the
    // next test.
    void TearDown() override {
        kivo::TextureCache::destroyInstance();
        kivo::Director::destroyInstance();
        kivo::FileUtils::destroyInstance();
    }
    // Returns the path even if the write failed; the failure is recorded and the caller goes on to
    // load.
    std::string writePlist(const std::string& name, const ValueMap& dict) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(kivo::FileUtils::getInstance()->writeStringToFile(kivo::plist::serialize(Value(dict)), path));
        return path;
    }
    TempDir folder_{"kivo-particles"};
    std::filesystem::path dir_;
};

TEST_F(ParticleTest, EmissionCountsOverTime) {
    struct Case {
        const char* name;
        // Laid over baseDict(); a default-constructed Value, of type NONE, takes the key out.
        ValueMap changes;
        float seconds;
        int expected;
    };
    // Without a rate it follows from the cap and the life: 30 / 3 = 10 a second. A duration of 0.3
    // gives 3 particles, and with a life of 0.5 the last of them is dead by about 0.8, before the
    // count at 1.0. At 100 a second the cap of 20 is full after 0.2 seconds.
    const Case cases[] = {
        {"ten a second", {}, 1.0f, 10},
        {"half a second", {}, 0.5f, 5},
        {"capped by maxParticles", {{"maxParticles", Value(20)}, {"emissionRate", Value(100.0)}}, 1.0f, 20},
        {"duration stops emission", {{"duration", Value(0.3)}}, 2.0f, 3},
        {"rate from max and life when absent",
         {{"maxParticles", Value(30)}, {"particleLifespan", Value(3.0)}, {"emissionRate", Value()}},
         1.0f,
         10},
        {"particles die at the end of their life",
         {{"particleLifespan", Value(0.5)}, {"duration", Value(0.3)}},
         1.0f,
         0},
        {"zero rate emits nothing", {{"emissionRate", Value(0.0)}}, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap dict = baseDict();
        for (const auto& [key, value] : c.changes) {
            if (value.getType() == Value::Type::NONE) {
                dict.erase(key);
            } else {
                dict[key] = value;
            }
        }
        auto system = ParticleSystem::createWithDictionary(dict, "");
        ASSERT_TRUE(system);
        run(*system, c.seconds);
        // Emission moves in whole frames, so a particle due right at the end may fall on either
        // side of it.
        EXPECT_NEAR(system->getParticleCount(), c.expected, 1);
    }
}

TEST_F(ParticleTest, ParticlesMoveGrowAndFadeOverTheirLife) {
    ValueMap dict = baseDict();
    dict["maxParticles"] = Value(1);
    dict["particleLifespan"] = Value(1.0);
    dict["speed"] = Value(100.0);
    dict["rotationStart"] = Value(0.0);
    dict["rotationEnd"] = Value(90.0);
    auto system = ParticleSystem::createWithDictionary(dict, "");
    ASSERT_TRUE(system);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    // Emits the one particle (a tenth of a second per particle), which already ages in the
    // frame that emits it.
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 1);
    // The 0.1 already aged plus 24 frames of 1/60 make 0.5 of a one-second life; with a cap of
    // one, index 0 is still the same particle.
    run(*system, 0.4f);
    const auto& p = system->getParticles()[0];
    // Straight up at 100 points/s (angle 90), half way through its life.
    EXPECT_NEAR(p.pos.x, 0, 1e-3);
    EXPECT_NEAR(p.pos.y, 50, 1);
    EXPECT_NEAR(p.size, 20, 0.5);
    EXPECT_NEAR(p.color.a, 0.5, 0.02);
    EXPECT_NEAR(p.rotation, 45, 1);
    EXPECT_EQ(system->getBlendFunc(), kivo::BlendFunc::ADDITIVE);

    // Radius mode: from 100 points out to 0 while turning.
    dict["emitterType"] = Value(1);
    dict["maxRadius"] = Value(100.0);
    dict["minRadius"] = Value(0.0);
    dict["rotatePerSecond"] = Value(90.0);
    auto orbit = ParticleSystem::createWithDictionary(dict, "");
    orbit->update(0.1f);
    run(*orbit, 0.4f);
    // The turn of about 45 degrees changes x and y but not the distance: 100 + (0 - 100) * 0.5 =
    // 50.
    EXPECT_NEAR(orbit->getParticles()[0].pos.length(), 50, 1);
}

TEST_F(ParticleTest, RemovesItselfWhenFinished) {
    ValueMap dict = baseDict();
    // Emission ends at 0.2 and the last particle dies at about 0.5, so the check at 0.4 finds an
    // inactive system with particles left and the one at 0.7 an empty one.
    dict["duration"] = Value(0.2);
    dict["particleLifespan"] = Value(0.3);
    for (bool autoRemove : {true, false}) {
        SCOPED_TRACE(autoRemove);
        auto parent = kivo::Node::create();
        auto system = ParticleSystem::createWithDictionary(dict, "");
        system->setAutoRemoveOnFinish(autoRemove);
        parent->addChild(system);
        run(*system, 0.4f);
        EXPECT_FALSE(system->isActive());
        EXPECT_GT(system->getParticleCount(), 0);
        EXPECT_EQ(system->getParent(), parent.get());
        run(*system, 0.3f);
        EXPECT_EQ(system->getParticleCount(), 0);
        EXPECT_EQ(system->getParent() == nullptr, autoRemove);
    }

    // A system stopped by hand is finished as soon as its last particle dies; in a running
    // scene its updates come from the Director.
    auto* director = kivo::Director::getInstance();
    auto scene = kivo::Scene::create();
    director->runWithScene(scene);
    director->step(1.0f / 60);
    auto system = ParticleSystem::createWithDictionary(baseDict(), "");
    system->setAutoRemoveOnFinish(true);
    scene->addChild(system);
    for (int i = 0; i < 30; ++i) director->step(1.0f / 60);
    EXPECT_GT(system->getParticleCount(), 0);
    system->stopSystem();
    // Six seconds outlast the 5-second life of the youngest particle; the bound ends the loop if
    // removal does not come.
    for (int i = 0; i < 6 * 60 && system->getParent(); ++i) director->step(1.0f / 60);
    EXPECT_EQ(system->getParent(), nullptr);
    director->end();
}

TEST_F(ParticleTest, TextureFromTheNamedFileOrTheEmbeddedData) {
    // Embedded pictures are 4 wide and the one on disk 8, so the width tells which source was
    // used.
    const auto png = tinyPng(4, 2);
    const auto gz = kivo::gzipData(png.data(), png.size());
    struct Case {
        const char* name;
        std::string fileName;
        bool fileExists;
        std::string embedded;
        int expectedWidth;  // 0: no texture
    };
    const Case cases[] = {
        {"embedded gzip", "", false, kivo::base64Encode(gz), 4},
        {"embedded plain png", "", false, kivo::base64Encode(png), 4},
        {"named file next to the plist", "dot.png", true, "", 8},
        {"named file wins over data", "dot.png", true, kivo::base64Encode(gz), 8},
        {"missing file falls back to data", "gone.png", false, kivo::base64Encode(gz), 4},
        {"damaged base64", "", false, "@@not base64@@", 0},
        {"gzip of garbage", "", false, kivo::base64Encode(kivo::gzipData(reinterpret_cast<const uint8_t*>("junk"), 4)),
         0},
        {"nothing", "", false, "", 0},
    };
    const auto bigger = tinyPng(8, 8);
    kivo::FileUtils::getInstance()->writeDataToFile(bigger, (dir_ / "particles/dot.png").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A texture cached by an earlier case could otherwise hide a failed load.
        kivo::TextureCache::destroyInstance();
        ValueMap dict = baseDict();
        if (!c.fileName.empty()) dict["textureFileName"] = Value(c.fileName);
        if (!c.embedded.empty()) dict["textureImageData"] = Value(c.embedded);
        auto system = ParticleSystem::create(writePlist("particles/effect.plist", dict));
        ASSERT_TRUE(system);
        if (c.expectedWidth == 0) {
            EXPECT_EQ(system->getTexture(), nullptr);
        } else {
            ASSERT_NE(system->getTexture(), nullptr);
            EXPECT_EQ(system->getTexture()->getPixelsWide(), c.expectedWidth);
        }
        // Simulation never needs the texture.
        run(*system, 0.5f);
        EXPECT_GT(system->getParticleCount(), 0);
    }
}

TEST_F(ParticleTest, DamagedDefinitionsAreSafe) {
    EXPECT_FALSE(ParticleSystem::create("particles/none.plist"));
    EXPECT_FALSE(ParticleSystem::createWithDictionary({}, ""));
    EXPECT_FALSE(ParticleSystem::create(writePlist("particles/empty.plist", {})));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    ValueMap dict = baseDict();
    dict["maxParticles"] = Value(1000000000);
    // One frame at this rate owes about 1.7e28 particles, far beyond an int, so the amount has to
    // be limited before it becomes a count.
    dict["emissionRate"] = Value(1e30);
    // NaN fails every ordered comparison, so it can slip past a plain range check; the finite
    // checks below would show it spreading.
    dict["particleLifespan"] = Value(nan);
    dict["speed"] = Value("fast");
    dict["startParticleSize"] = Value(ValueMap{});
    // Blend factors that GL does not have keep the defaults (a negative one was undefined).
    dict["blendFuncSource"] = Value(-1);
    dict["blendFuncDestination"] = Value(770.5);
    auto system = ParticleSystem::createWithDictionary(dict, "");
    ASSERT_TRUE(system);
    EXPECT_EQ(system->getTotalParticles(), ParticleSystem::kMaxParticlesLimit);
    EXPECT_EQ(system->getBlendFunc(), kivo::BlendFunc::ALPHA_PREMULTIPLIED);
    run(*system, 0.1f);
    EXPECT_LE(system->getParticleCount(), ParticleSystem::kMaxParticlesLimit);
    for (int i = 0; i < system->getParticleCount(); ++i) {
        EXPECT_TRUE(std::isfinite(system->getParticles()[i].pos.x));
        EXPECT_TRUE(std::isfinite(system->getParticles()[i].size));
    }
}

TEST_F(ParticleTest, FreeParticlesStayBehindAMovingEmitter) {
    ValueMap dict = baseDict();
    dict["maxParticles"] = Value(1);
    auto parent = kivo::Node::create();
    auto system = ParticleSystem::createWithDictionary(dict, "");
    parent->addChild(system);
    system->update(0.1f);
    system->setPosition(100, 0);
    std::vector<kivo::Vec2> at;
    system->getParticlePositionsInNodeSpace(at);
    ASSERT_EQ(at.size(), 1u);
    // The particle stays at 0 while the emitter stands at 100: 0 - 100 = -100.
    EXPECT_NEAR(at[0].x, -100, 1e-3);
    // No update lies between the two reads, so the mode takes effect when positions are read. The
    // reused vector must be refilled, not appended to.
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->getParticlePositionsInNodeSpace(at);
    EXPECT_NEAR(at[0].x, 0, 1e-3);
}

// Every effect the content generator writes reads back with its texture and emits.
TEST_F(ParticleTest, GeneratedEffectsLoadAtBothScales) {
    const std::filesystem::path resources = std::filesystem::path(TINKTINK_BINARY_DIR) / "Resources";
    // Only 1x decides about skipping; after that 2x must exist too, as directory_iterator throws
    // on a missing directory.
    if (!std::filesystem::exists(resources / "1x/particles")) GTEST_SKIP() << "no generated content";
    for (const char* scale : {"1x", "2x"}) {
        auto* files = kivo::FileUtils::getInstance();
        files->setSearchPaths({resources.string()});
        files->setSearchResolutionsOrder({scale});
        int seen = 0;
        for (const auto& entry : std::filesystem::directory_iterator(resources / scale / "particles")) {
            if (entry.path().extension() != ".plist") continue;
            SCOPED_TRACE(entry.path().string());
            ++seen;
            auto system = ParticleSystem::create("particles/" + entry.path().filename().string());
            ASSERT_TRUE(system);
            EXPECT_NE(system->getTexture(), nullptr);
            EXPECT_GT(system->getTotalParticles(), 0);
            run(*system, 0.2f);
            EXPECT_GT(system->getParticleCount(), 0);
        }
        // Without this a folder with no plists would pass with nothing checked.
        EXPECT_GT(seen, 0);
        // Both scales use the same relative names, so 2x must not meet textures left from 1x.
        kivo::TextureCache::destroyInstance();
    }
}

}  // namespace
