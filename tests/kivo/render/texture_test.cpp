// Which pictures keep their pixels in memory: one loaded from a file gives them up once they are
// uploaded (at once when nothing uploads) and decodes them again when asked; pictures without a
// file, and caches asked to, keep theirs.
#include <gtest/gtest.h>

#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
#include "kivo/render/Renderer.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "tests/kivo/io/TempDir.h"

using namespace kivo;

namespace {

// A renderer that takes textures' pixels the way the GL one does, without GL.
struct UploadingRenderer : Renderer {
    void beginFrame() override {}
    void endFrame() override {}
    // With this true, a picture loaded from a file still has its pixels after addImage; they go
    // when releasePixels is called.
    bool uploadsTextures() const override { return true; }
};

// Each test gets its own folder with a fresh 2 x 2 pic.png and its own cache, so a test may
// overwrite or delete the file freely.
class TextureResidency : public ::testing::Test {
protected:
    void SetUp() override {
        Image image;
        // Four RGBA pixels: half-transparent red, opaque blue, opaque grey and a fully transparent
        // one.
        ASSERT_TRUE(image.initWithRawData({255, 0, 0, 128, 0, 0, 255, 255, 9, 9, 9, 255, 0, 0, 0, 0}, 2, 2));
        ASSERT_TRUE(image.saveToFile(_dir / "pic.png"));
    }
    // Some tests hand the Director a renderer that lives on their stack, so the pointer must not
    // stay set for the next test.
    void TearDown() override { Director::getInstance()->setRenderer(nullptr); }

    // What loading pic.png must give. Only the first pixel differs from the saved ones: its red is
    // multiplied by its alpha, 255 * 128 / 255 = 128. The others are opaque or all zero and come
    // out unchanged.
    const std::vector<uint8_t> _premultiplied{128, 0, 0, 128, 0, 0, 255, 255, 9, 9, 9, 255, 0, 0, 0, 0};
    TempDir _dir;
    TextureCache _cache;
};

// No renderer is set here, so nothing will ever upload the picture and addImage drops its pixels
// at once. Size and source path must stay, since ensurePixels decodes from that path.
TEST_F(TextureResidency, HeadlessAPictureFromAFileKeepsItsSizeButNotItsPixels) {
    RefPtr<Texture2D> texture = _cache.addImage(_dir / "pic.png");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->getPixels().empty());
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getSourceFile(), _dir / "pic.png");

    // Whoever needs them after all gets the same pixels as a first load.
    ASSERT_TRUE(texture->ensurePixels());
    EXPECT_EQ(texture->getPixels(), _premultiplied);
}

TEST_F(TextureResidency, WithAnUploadingRendererThePixelsStayUntilTheUpload) {
    UploadingRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    RefPtr<Texture2D> texture = _cache.addImage(_dir / "pic.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixels(), _premultiplied);
    // This renderer uploads nothing, so the test itself makes the call that lets the pixels go.
    texture->releasePixels();
    EXPECT_TRUE(texture->getPixels().empty());
}

TEST_F(TextureResidency, ACacheAskedToKeepPixelsKeepsThem) {
    // Has to come before the load: without a renderer the pixels would already be gone when
    // addImage returns.
    _cache.setKeepsPixels(true);
    RefPtr<Texture2D> texture = _cache.addImage(_dir / "pic.png");
    ASSERT_TRUE(texture);
    texture->releasePixels();
    EXPECT_EQ(texture->getPixels(), _premultiplied);
}

TEST_F(TextureResidency, PicturesWithoutAFileKeepTheirPixels) {
    Image image;
    ASSERT_TRUE(image.initWithRawData({1, 2, 3, 255}, 1, 1));
    // The second argument is only the key in the cache, not a path. With no source file there is
    // nothing to decode again, so releasePixels must leave these pixels alone.
    RefPtr<Texture2D> fromMemory = _cache.addImage(&image, "promo:1");
    RefPtr<Texture2D> made = Texture2D::createWithPixels({4, 5, 6, 255}, 1, 1);
    for (Texture2D* texture : {fromMemory.get(), made.get()}) {
        ASSERT_TRUE(texture);
        texture->releasePixels();
        EXPECT_FALSE(texture->getPixels().empty());
        EXPECT_TRUE(texture->getSourceFile().empty());
    }
}

// Once a pixel is changed, decoding the file again would lose the change, so releasePixels has to
// keep the memory copy from then on.
TEST_F(TextureResidency, PixelsChangedInMemoryNoLongerComeFromTheFile) {
    UploadingRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    RefPtr<Texture2D> texture = _cache.addImage(_dir / "pic.png");
    ASSERT_TRUE(texture);
    const uint8_t white[4] = {255, 255, 255, 255};
    // Writes one pixel at column 1, row 1, the last of the 2 x 2 picture, which occupies bytes 12
    // to 15.
    texture->updatePixels(1, 1, 1, 1, white);
    texture->releasePixels();
    ASSERT_EQ(texture->getPixels().size(), 16u);
    // Byte 15 is the alpha of that last pixel: 0 in the file, 255 after the update.
    EXPECT_EQ(texture->getPixels()[15], 255) << "the changed pixel is still there";
}

// The texture was loaded as 2 x 2 and without a renderer holds no pixels. A file that is now 3 x 3
// no longer fits that size, and a deleted one cannot be read; both make ensurePixels return false
// and leave the pixels empty.
TEST_F(TextureResidency, AFileThatWentOrChangedSizeGivesNoPixels) {
    RefPtr<Texture2D> texture = _cache.addImage(_dir / "pic.png");
    ASSERT_TRUE(texture);
    Image bigger;
    ASSERT_TRUE(bigger.initWithRawData(std::vector<uint8_t>(3 * 3 * 4, 255), 3, 3));
    ASSERT_TRUE(bigger.saveToFile(_dir / "pic.png"));
    EXPECT_FALSE(texture->ensurePixels());
    std::filesystem::remove(_dir / "pic.png");
    EXPECT_FALSE(texture->ensurePixels());
    EXPECT_TRUE(texture->getPixels().empty());
}

TEST_F(TextureResidency, APictureLoadsInTheFormatAskedForFirst) {
    RefPtr<Texture2D> texture = _cache.addImage(_dir / "pic.png", PixelFormat::RGBA4444);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    ASSERT_TRUE(texture->ensurePixels());
    // Four pixels at two bytes each; the second decode packs them into the texture's format again.
    EXPECT_EQ(texture->getPixels().size(), 4u * 2);
    // The path is already cached, so the same texture comes back and the format named here has no
    // effect. Callers that need a certain format must be the first to load the picture.
    EXPECT_EQ(_cache.addImage(_dir / "pic.png", PixelFormat::RGB565).get(), texture.get());
    // 16-bit pictures are not edited in RGBA8 blocks.
    const uint8_t white[4] = {255, 255, 255, 255};
    texture->updatePixels(0, 0, 1, 1, white);
    EXPECT_EQ(texture->getSourceFile(), _dir / "pic.png");
    // A 2 x 2 picture in RGB565 takes 2 * 2 * 2 = 8 bytes. Sixteen bytes, the RGBA8888 size, are
    // refused and give null.
    EXPECT_FALSE(Texture2D::createWithPixels(std::vector<uint8_t>(16), 2, 2, true, PixelFormat::RGB565));
    EXPECT_TRUE(Texture2D::createWithPixels(std::vector<uint8_t>(8), 2, 2, true, PixelFormat::RGB565));
}

// A format can come from a sheet's metadata or from the folder's pixelformats.plist; a picture
// named in neither, such as plain.png, loads as RGBA8888.
TEST_F(TextureResidency, SheetsAndFoldersNameTheFormatsOfTheirPictures) {
    FileUtils* files = FileUtils::getInstance();
    Image image;
    ASSERT_TRUE(image.initWithRawData(std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4));
    for (const char* name : {"flat.png", "plain.png", "odd.png", "sheet.png", "sheet2.png"})
        ASSERT_TRUE(image.saveToFile(_dir / name));
    // PVRTC4 is a name that is not taken up here, so odd.png must fall back to RGBA8888 instead of
    // failing to load.
    ASSERT_TRUE(
        files->writeValueMapToFile({{"flat.png", "RGB565"}, {"odd.png", "PVRTC4"}}, _dir / "pixelformats.plist"));
    // Writes a sheet with a single frame covering the whole 4 x 4 picture, so that only the format
    // name differs between the two sheets.
    auto writeSheet = [&](const std::string& plist, const std::string& texture, const std::string& format) {
        ValueMap frames{
            {"a.png",
             ValueMap{{"frame", "{{0,0},{4,4}}"}, {"offset", "{0,0}"}, {"rotated", false}, {"sourceSize", "{4,4}"}}}};
        ValueMap meta{{"format", 2}, {"textureFileName", texture}, {"pixelFormat", format}};
        ASSERT_TRUE(files->writeValueMapToFile({{"frames", frames}, {"metadata", meta}}, _dir / plist));
    };
    writeSheet("sheet.plist", "sheet.png", "RGBA4444");
    // The same format in lower case: names are matched exactly, so this sheet's picture is
    // expected in RGBA8888.
    writeSheet("sheet2.plist", "sheet2.png", "rgba4444");

    struct Case {
        const char* file;
        PixelFormat expected;
    };
    // The sheets are loaded before their pictures are asked for by path. The folder's list does
    // not name sheet.png, so its RGBA4444 can only come from the sheet.
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_dir / "sheet.plist"));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_dir / "sheet2.plist"));
    TextureCache* shared = TextureCache::getInstance();
    for (Case c : {Case{"sheet.png", PixelFormat::RGBA4444}, Case{"sheet2.png", PixelFormat::RGBA8888},
                   Case{"flat.png", PixelFormat::RGB565}, Case{"plain.png", PixelFormat::RGBA8888},
                   Case{"odd.png", PixelFormat::RGBA8888}}) {
        RefPtr<Texture2D> texture = shared->addImage(_dir / c.file);
        ASSERT_TRUE(texture) << c.file;
        EXPECT_EQ(texture->getPixelFormat(), c.expected) << c.file;
    }
    // This test works on the shared caches, not the fixture's own, so it has to empty them itself
    // or its frames and textures would reach later tests.
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
}

}  // namespace
