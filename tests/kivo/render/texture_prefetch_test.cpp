// Pictures decoded ahead on the workers: a texture made from one is the texture a plain load
// makes, in every pixel format and failures included, and no worker outlives a purge or the
// cache.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../io/TempDir.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
#include "kivo/render/TextureCache.h"

using namespace kivo;

namespace {

class TexturePrefetch : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setSearchPaths({dir.path()});
        // Opaque, translucent (premultiplied on the way) and one that is not a picture at all.
        writePicture("opaque.png", 64, 32, 255);
        writePicture("glass.png", 48, 48, 100);
        writePicture("big.png", 512, 512, 180);
        std::ofstream(dir / "broken.png") << "\x89PNG\r\n\x1a\n not really";
        // The folder keeps the opaque one in RGB565; the others stay RGBA8888.
        ASSERT_TRUE(
            FileUtils::getInstance()->writeValueMapToFile({{"opaque.png", "RGB565"}}, dir / "pixelformats.plist"));
    }
    void TearDown() override {
        TextureCache::destroyInstance();
        FileUtils::destroyInstance();
        Director::destroyInstance();
    }

    void writePicture(const std::string& name, int w, int h, uint8_t alpha) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = uint8_t(i / 4 % 251);
            rgba[i + 1] = uint8_t(i / 4 / w % 241);
            rgba[i + 2] = 200;
            rgba[i + 3] = alpha;
        }
        Image image;
        ASSERT_TRUE(image.initWithRawData(std::move(rgba), w, h));
        ASSERT_TRUE(image.saveToFile(dir / name));
    }

    TempDir dir;
};

TEST_F(TexturePrefetch, DecodedAheadGivesWhatAPlainLoadGives) {
    for (const char* name : {"opaque.png", "glass.png", "broken.png", "missing.png"}) {
        SCOPED_TRACE(name);
        TextureCache plain, ahead;
        // Headless, pictures give their pixels up at once; these are compared.
        plain.setKeepsPixels(true);
        ahead.setKeepsPixels(true);
        ahead.prefetchImages({name});
        ahead.waitForPrefetch();
        const bool exists = FileUtils::getInstance()->isFileExist(name);
        // Decoded (or failed) on the worker and waiting; a missing file is not asked for.
        EXPECT_EQ(ahead.getPrefetchPendingCount(), exists ? 1u : 0u);

        RefPtr<Texture2D> expected = plain.addImage(name);
        RefPtr<Texture2D> got = ahead.addImage(name);
        EXPECT_EQ(ahead.getPrefetchPendingCount(), 0u);
        ASSERT_EQ(got == nullptr, expected == nullptr);
        if (!expected) continue;
        EXPECT_EQ(got->getPixelsWide(), expected->getPixelsWide());
        EXPECT_EQ(got->getPixelsHigh(), expected->getPixelsHigh());
        EXPECT_EQ(got->hasPremultipliedAlpha(), expected->hasPremultipliedAlpha());
        EXPECT_EQ(got->getPixels(), expected->getPixels());
    }
}

// Decoded ahead in the folder's format, loaded in the one the caller names (a sheet's metadata):
// whichever way they differ, the texture is the one a plain load in the caller's format makes.
TEST_F(TexturePrefetch, AFormatOtherThanTheFoldersGivesWhatAPlainLoadGives) {
    const std::pair<const char*, std::optional<PixelFormat>> cases[] = {
        {"opaque.png", std::nullopt},           // packed on the worker as the folder says
        {"opaque.png", PixelFormat::RGBA8888},  // packed RGB565 ahead: decoded again
        {"glass.png", PixelFormat::RGBA4444},   // RGBA8 ahead, packed on loading
        {"glass.png", PixelFormat::RGB565},
    };
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(format ? int(*format) : -1));
        TextureCache plain, ahead;
        plain.setKeepsPixels(true);
        ahead.setKeepsPixels(true);
        ahead.prefetchImages({name});
        ahead.waitForPrefetch();
        RefPtr<Texture2D> expected = plain.addImage(name, format);
        RefPtr<Texture2D> got = ahead.addImage(name, format);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->getPixelFormat(), expected->getPixelFormat());
        EXPECT_EQ(got->getPixels(), expected->getPixels());
        EXPECT_EQ(got->getSourceFile(), expected->getSourceFile());
    }
}

TEST_F(TexturePrefetch, AFailedDecodeIsForgottenSoTheNextLoadTriesTheFileAgain) {
    TextureCache cache;
    cache.prefetchImages({"broken.png"});
    cache.waitForPrefetch();
    EXPECT_EQ(cache.addImage("broken.png"), nullptr);
    writePicture("broken.png", 8, 8, 255);
    RefPtr<Texture2D> fixed = cache.addImage("broken.png");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->getPixelsWide(), 8);
}

TEST_F(TexturePrefetch, ARequestReplacesTheLastAndSkipsWhatIsLoaded) {
    TextureCache cache;
    ASSERT_NE(cache.addImage("opaque.png"), nullptr);
    cache.prefetchImages({"opaque.png", "glass.png", "glass.png"});
    cache.waitForPrefetch();
    EXPECT_EQ(cache.getPrefetchPendingCount(), 1u);
    // The next scene turned out to be another: glass is dropped unclaimed.
    cache.prefetchImages({"big.png"});
    cache.waitForPrefetch();
    EXPECT_EQ(cache.getPrefetchPendingCount(), 1u);
    ASSERT_NE(cache.addImage("glass.png"), nullptr);
    EXPECT_EQ(cache.getPrefetchPendingCount(), 1u);
    ASSERT_NE(cache.addImage("big.png"), nullptr);
    EXPECT_EQ(cache.getPrefetchPendingCount(), 0u);
}

// Once the next scene is known, the pictures decoded for the others go and nothing new is
// queued; what it names is still taken decoded, and a picture it names and that is already
// loaded stays through the purge as before.
TEST_F(TexturePrefetch, NarrowingKeepsOnlyWhatTheChosenSceneNames) {
    TextureCache cache;
    ASSERT_NE(cache.addImage("opaque.png"), nullptr);
    cache.prefetchImages({"opaque.png", "glass.png", "big.png"});
    cache.waitForPrefetch();
    EXPECT_EQ(cache.getPrefetchPendingCount(), 2u);
    cache.narrowPrefetch({"opaque.png", "glass.png", "missing.png"});
    EXPECT_EQ(cache.getPrefetchPendingCount(), 1u);
    cache.removeUnusedTextures();
    EXPECT_NE(cache.getTextureForKey("opaque.png"), nullptr);
    ASSERT_NE(cache.addImage("glass.png"), nullptr);
    EXPECT_EQ(cache.getPrefetchPendingCount(), 0u);

    // Narrowing names no new work: a file the request never named is not queued.
    cache.prefetchImages({"big.png"});
    cache.narrowPrefetch({"glass.png"});
    cache.waitForPrefetch();
    EXPECT_EQ(cache.getPrefetchPendingCount(), 0u);
    ASSERT_NE(cache.addImage("big.png"), nullptr);
}

// Pictures a scene loaded and the next one loads again stay through that scene's purge, until
// the request after; the rest go as before.
TEST_F(TexturePrefetch, AnnouncedPicturesSurviveThePurgeOfUnusedOnes) {
    TextureCache cache;
    ASSERT_NE(cache.addImage("opaque.png"), nullptr);
    ASSERT_NE(cache.addImage("glass.png"), nullptr);
    cache.prefetchImages({"opaque.png", "big.png"});
    cache.removeUnusedTextures();
    EXPECT_NE(cache.getTextureForKey("opaque.png"), nullptr);
    EXPECT_EQ(cache.getTextureForKey("glass.png"), nullptr);

    cache.prefetchImages({"big.png"});
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey("opaque.png"), nullptr);
    cache.removeAllTextures();
    ASSERT_NE(cache.addImage("opaque.png"), nullptr);
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

// Loads asked for while the workers are busy, in both orders against their queue, with more
// files than workers: each either waits for the file in hand or decodes the file itself, and
// every texture comes out whole, at either pace.
TEST_F(TexturePrefetch, LoadsRacingTheWorkersGetWholePictures) {
    std::vector<std::string> names = {"big.png", "glass.png", "opaque.png", "broken.png"};
    for (unsigned k = 0; k < 2 * ImagePrefetcher::kMaxWorkers; ++k) {
        names.push_back("more" + std::to_string(k) + ".png");
        writePicture(names.back(), 96 + int(k), 64, uint8_t(40 * k));
    }
    for (int round = 0; round < 10; ++round) {
        TextureCache cache;
        cache.setKeepsPixels(true);
        cache.prefetchImages(names, round < 5 ? DecodePace::urgent : DecodePace::background);
        const bool backwards = round % 2;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[backwards ? names.size() - 1 - i : i];
            RefPtr<Texture2D> texture = cache.addImage(name);
            EXPECT_EQ(texture == nullptr, name == "broken.png") << name;
        }
        EXPECT_EQ(cache.getPrefetchPendingCount(), 0u);
        ASSERT_EQ(cache.getTextureForKey("big.png")->getPixels().size(), size_t{512} * 512 * 4);
        ASSERT_EQ(cache.getTextureForKey("more1.png")->getPixels().size(), size_t{97} * 64 * 4);
    }
}

// A purge, or the shared cache going between tests, while the workers are decoding: they are
// joined then and there, nothing decoded ahead survives, and a later request starts new ones.
TEST_F(TexturePrefetch, PurgingOrDestroyingJoinsTheWorker) {
    TextureCache* shared = TextureCache::getInstance();
    shared->prefetchImages({"big.png", "glass.png"});
    shared->removeAllTextures();
    EXPECT_EQ(shared->getPrefetchPendingCount(), 0u);

    shared->prefetchImages({"big.png", "glass.png"});
    shared->waitForPrefetch();
    EXPECT_EQ(shared->getPrefetchPendingCount(), 2u);
    shared->prefetchImages({"big.png", "opaque.png"});
    TextureCache::destroyInstance();
    EXPECT_EQ(TextureCache::getInstance()->getPrefetchPendingCount(), 0u);
}

}  // namespace
