/*
 * Tests the way from a sheet's plist and picture on disk to sprite frames, textures and sprites.
 * The fixture writes the same sheet at two scales into a temporary folder, and the tests load it
 * by one relative name, which the scale in use leads to one copy or the other. The caches, the
 * file utilities and the director are shared singletons, so they are destroyed after each test
 * that sets them up, and a scale has to be chosen before a sheet is loaded. The last two tests do
 * without the fixture and check the parsing functions and separate texture caches directly.
 */
#include "kivo/render/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
#include "kivo/io/Plist.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

// A 1x and a 2x copy of one small sheet; the 2x sheet has every number doubled.
class SpriteSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int scale : {1, 2}) {
            std::string folder = dir / (std::to_string(scale) + "x/res/alert/");
            FileUtils::getInstance()->createDirectory(folder);
            writePicture(folder + "alert.png", 128 * scale, 64 * scale);
            writeSheet(folder + "alert.plist", scale);
        }
        // Lookups start from the temporary folder. Together with the folder name set by
        // useScale(), "res/alert/alert.plist" leads to 1x/res/alert/alert.plist or to its 2x twin.
        FileUtils::getInstance()->setSearchPaths({dir.path()});
    }
    void TearDown() override {
        // Frames refer to textures, so the frame cache goes before the texture cache. Destroying
        // the file utilities and the director as well keeps search paths and the scale factor from
        // reaching the next test.
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FileUtils::destroyInstance();
        Director::destroyInstance();
    }

    // Both settings must agree: the factor turns the sheet's pixels into points, and the folder
    // decides which copy is read. With the 2x copy and a factor of 1, every rectangle would come
    // out doubled. Call it before loading, because frames already cached are not read again from
    // the other folder.
    void useScale(int scale) {
        Director::getInstance()->setContentScaleFactor(static_cast<float>(scale));
        FileUtils::getInstance()->setSearchResolutionsOrder({std::to_string(scale) + "x"});
    }

    static void writePicture(const std::string& path, int w, int h) {
        Image image;
        // Four bytes per pixel, 32768 in all for the 128x64 picture. Casting the width first makes
        // the whole product a size_t.
        ASSERT_TRUE(image.initWithRawData(std::vector<uint8_t>(size_t(w) * h * 4, 200), w, h));
        ASSERT_TRUE(image.saveToFile(path));
    }

    // std::to_string writes six decimals, so a rectangle reads
    // "{{2.000000,4.000000},{40.000000,20.000000}}" and the parser has to accept fractions even
    // for whole numbers.
    static std::string rect(float x, float y, float w, float h) {
        return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
               std::to_string(h) + "}}";
    }
    static std::string pair(float a, float b) { return "{" + std::to_string(a) + "," + std::to_string(b) + "}"; }

    static void writeSheet(const std::string& path, int s) {
        ValueMap frames;
        // At scale 2 this frame is stored as (4,8) with size 80x40, which must come back as (2,4)
        // and 40x20 in points. The coin's offset is the distance between two centres: at 1x its
        // 30x50 picture starts at (1,1) in a 34x56 source, so its centre is (16,26) against
        // (17,28), which gives (-1,2) with y pointing up.
        frames["button.png"] = ValueMap{{"frame", rect(2 * s, 4 * s, 40 * s, 20 * s)},
                                        {"offset", pair(0, 0)},
                                        {"rotated", false},
                                        {"sourceSize", pair(40 * s, 20 * s)}};
        // Trimmed and stored turned: shown 30x50, occupying 50x30 in the sheet.
        frames["coin.png"] = ValueMap{{"frame", rect(60 * s, 2 * s, 30 * s, 50 * s)},
                                      {"offset", pair(-1 * s, 2 * s)},
                                      {"rotated", true},
                                      {"sourceColorRect", rect(1, 1, 30 * s, 50 * s)},
                                      {"sourceSize", pair(34 * s, 56 * s)}};
        // The texture is named without a folder and is looked up beside the plist; its cache key
        // becomes "res/alert/alert.png", as a later test shows.
        ValueMap doc{
            {"frames", frames},
            {"metadata", ValueMap{{"format", 2}, {"textureFileName", "alert.png"}, {"size", pair(128 * s, 64 * s)}}}};
        ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(doc, path));
    }

    // gtest builds a new fixture object for each test, so no two tests share this folder.
    TempDir dir;
};

}  // namespace

TEST_F(SpriteSheetTest, FramesLandWhereThePlistSaysAtBothScales) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        useScale(scale);
        // Fetched again in each pass, because the end of the loop destroys the instance and would
        // leave an older pointer dangling.
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        ASSERT_TRUE(cache->addSpriteFramesWithFile("res/alert/alert.plist"));
        EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("res/alert/alert.plist"));

        SpriteFrame* button = cache->getSpriteFrameByName("button.png");
        ASSERT_NE(button, nullptr);
        // Points are the same at every scale; pixels follow the scale.
        EXPECT_EQ(button->getRect(), Rect(2, 4, 40, 20));
        EXPECT_EQ(button->getRectInPixels(), Rect(2.0f * scale, 4.0f * scale, 40.0f * scale, 20.0f * scale));
        EXPECT_FALSE(button->isRotated());
        EXPECT_EQ(button->getOriginalSize(), Size(40, 20));
        EXPECT_EQ(button->getTexture()->getPixelsWide(), 128 * scale);
        // The picture has 256x128 pixels at scale 2, and divided by the factor it is 128x64 points
        // again.
        EXPECT_EQ(button->getTexture()->getContentSize(), Size(128, 64));

        SpriteFrame* coin = cache->getSpriteFrameByName("coin.png");
        ASSERT_NE(coin, nullptr);
        // The size stays 30x50, as the picture is shown, although the sheet stores it turned;
        // isRotated() carries the turn.
        EXPECT_EQ(coin->getRect(), Rect(60, 2, 30, 50));
        EXPECT_TRUE(coin->isRotated());
        EXPECT_EQ(coin->getOffset(), Vec2(-1, 2));
        EXPECT_EQ(coin->getOriginalSize(), Size(34, 56));
        // The frames of one sheet share a single texture object.
        EXPECT_EQ(coin->getTexture(), button->getTexture());

        // The sprite factory shows the frame at its untrimmed size.
        RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName("coin.png");
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->getContentSize(), Size(34, 56));
        EXPECT_FALSE(Sprite::createWithSpriteFrameName("nothing.png"));

        // The two scales use the same frame and texture names, so without this the second pass
        // would find the 1x entries still in the caches.
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
    }
}

TEST_F(SpriteSheetTest, UnusedFramesAndTexturesAreDropped) {
    useScale(2);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    TextureCache* textures = TextureCache::getInstance();
    ASSERT_TRUE(frames->addSpriteFramesWithFile("res/alert/alert.plist"));
    // This reference from outside the cache is what marks the button frame as in use. Nothing
    // outside the cache holds the coin.
    RefPtr<SpriteFrame> kept = frames->getSpriteFrameByName("button.png");

    frames->removeUnusedSpriteFrames();
    EXPECT_EQ(frames->getSpriteFrameByName("button.png"), kept.get());
    EXPECT_EQ(frames->getSpriteFrameByName("coin.png"), nullptr);
    // The sheet lost a frame, so it can be loaded again and brings the frame back.
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("res/alert/alert.plist"));
    ASSERT_TRUE(frames->addSpriteFramesWithFile("res/alert/alert.plist"));
    EXPECT_NE(frames->getSpriteFrameByName("coin.png"), nullptr);

    // While a frame is in use its texture stays.
    frames->removeSpriteFramesFromFile("res/alert/alert.plist");
    EXPECT_EQ(frames->getSpriteFrameByName("coin.png"), nullptr);
    textures->removeUnusedTextures();
    EXPECT_NE(textures->getTextureForKey("res/alert/alert.png"), nullptr);
    // Drops the last frame that held the texture. From here only the cache refers to it, so the
    // next clean-up removes it.
    kept.reset();
    textures->removeUnusedTextures();
    EXPECT_EQ(textures->getTextureForKey("res/alert/alert.png"), nullptr);
}

TEST_F(SpriteSheetTest, MissingOrDamagedSheetsLoadNothing) {
    useScale(1);
    const std::string folder = dir / "1x/res/";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(folder + "broken.plist") << "<plist><dict><key>frames</key><dict>";
    // The frame itself is valid; the sheet is refused because the picture it names does not exist.
    FileUtils::getInstance()->writeValueMapToFile(
        {{"frames", ValueMap{{"a.png", ValueMap{{"frame", "{{0,0},{4,4}}"}}}}},
         {"metadata", ValueMap{{"textureFileName", "missing.png"}}}},
        folder + "notexture.plist");
    FileUtils::getInstance()->writeValueMapToFile({{"frames", ValueMap{}}, {"metadata", ValueMap{{"format", 9}}}},
                                                  folder + "format9.plist");
    // A format no int can hold (converting it was undefined).
    FileUtils::getInstance()->writeValueMapToFile({{"frames", ValueMap{}}, {"metadata", ValueMap{{"format", 5.5e18}}}},
                                                  folder + "formathuge.plist");
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const char* plist :
         {"res/none.plist", "res/broken.plist", "res/notexture.plist", "res/format9.plist", "res/formathuge.plist"}) {
        SCOPED_TRACE(plist);
        EXPECT_FALSE(cache->addSpriteFramesWithFile(plist));
        // A failed load must not be remembered as loaded, or a later attempt with a repaired sheet
        // could be skipped.
        EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(plist));
    }
}

TEST(SpriteSheetParse, ReadsEveryFormatAndSkipsNonsense) {
    // Has no metadata at all and is read as format 0, where each number is a field of its own. The
    // original width is negative on purpose: the size expected below is 32, its absolute value.
    ValueMap format0{{"frames", ValueMap{{"old.png", ValueMap{{"x", 1},
                                                              {"y", 2},
                                                              {"width", 30},
                                                              {"height", 40},
                                                              {"offsetX", 1.5},
                                                              {"offsetY", -2},
                                                              {"originalWidth", -32},
                                                              {"originalHeight", 44}}}}}};
    // Of the four entries only new.png is usable. The others have a negative origin, a width of
    // 1e30 and a string where a map belongs; each is skipped without failing the sheet.
    ValueMap format3{{"frames", ValueMap{{"new.png", ValueMap{{"textureRect", "{{4,4},{10,12}}"},
                                                              {"spriteSize", "{10,12}"},
                                                              {"spriteOffset", "{1,-1}"},
                                                              {"spriteSourceSize", "{12,14}"},
                                                              {"textureRotated", true},
                                                              {"aliases", ValueVector{Value("alias.png")}}}},
                                         {"bad.png", ValueMap{{"textureRect", "{{-5,0},{10,12}}"}}},
                                         {"huge.png", ValueMap{{"textureRect", "{{0,0},{1e30,12}}"}}},
                                         {"notamap.png", "string"}}},
                     {"metadata", ValueMap{{"format", 3}, {"textureFileName", "s.png"}}}};

    SpriteSheetData sheet;
    ASSERT_TRUE(parseSpriteSheet(format0, sheet));
    ASSERT_EQ(sheet.frames.size(), 1u);
    EXPECT_EQ(sheet.frames[0].rect, Rect(1, 2, 30, 40));
    EXPECT_EQ(sheet.frames[0].offset, Vec2(1.5f, -2));
    EXPECT_EQ(sheet.frames[0].sourceSize, Size(32, 44));

    // Parses into the same object as before. Finding one frame afterwards, not two, shows that the
    // earlier result is replaced and not added to.
    ASSERT_TRUE(parseSpriteSheet(format3, sheet));
    EXPECT_EQ(sheet.textureFileName, "s.png");
    ASSERT_EQ(sheet.frames.size(), 1u);
    EXPECT_EQ(sheet.frames[0].name, "new.png");
    EXPECT_EQ(sheet.frames[0].rect, Rect(4, 4, 10, 12));
    EXPECT_TRUE(sheet.frames[0].rotated);
    EXPECT_EQ(sheet.frames[0].sourceSize, Size(12, 14));
    EXPECT_EQ(sheet.frames[0].aliases, std::vector<std::string>{"alias.png"});

    // A sheet with no frames entry, or with one that is not a map, is refused as a whole, unlike a
    // single bad frame.
    EXPECT_FALSE(parseSpriteSheet({}, sheet));
    EXPECT_FALSE(parseSpriteSheet({{"frames", "text"}}, sheet));

    struct Case {
        const char* text;
        Rect expected;
    };
    // Spaces and exponents are accepted, so 3e1 is 30. Numbers that are missing stay 0: "{{1,2}}"
    // keeps its origin and gets no size.
    const Case rects[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{ 1.5 , -2 }, { 3e1 , 4 }}", Rect(1.5f, -2, 30, 4)},
        {"{{1,2}}", Rect(1, 2, 0, 0)},
        {"garbage", Rect()},
        {"", Rect()},
    };
    for (const Case& c : rects) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rectFromString(c.text), c.expected);
    }
}

TEST(TextureCacheTest, SharedAndSeparateInstancesKeepTheirOwnTextures) {
    TempDir dir;
    Image image;
    // Two pixels of four bytes each: red at alpha 128, then opaque blue.
    ASSERT_TRUE(image.initWithRawData({255, 0, 0, 128, 0, 0, 255, 255}, 2, 1));
    ASSERT_TRUE(image.saveToFile(dir / "pic.png"));

    TextureCache own;
    // Set before the picture is loaded, because the pixel check below needs the texture to have
    // kept its data.
    own.setKeepsPixels(true);
    RefPtr<Texture2D> shared = TextureCache::getInstance()->addImage(dir / "pic.png");
    RefPtr<Texture2D> mine = own.addImage(dir / "pic.png");
    ASSERT_TRUE(shared);
    ASSERT_TRUE(mine);
    // The same path gives a different object in each cache, while a repeated request to one cache
    // returns the object it already has.
    EXPECT_NE(shared.get(), mine.get());
    EXPECT_EQ(TextureCache::getInstance()->addImage(dir / "pic.png").get(), shared.get());
    // Premultiplied on load: the half-transparent red pixel becomes (128, 0, 0, 128).
    EXPECT_TRUE(mine->hasPremultipliedAlpha());
    // Each colour is scaled by alpha / 255: red becomes 255 * 128 / 255 = 128, and the opaque blue
    // pixel is unchanged.
    EXPECT_EQ(mine->getPixels(), (std::vector<uint8_t>{128, 0, 0, 128, 0, 0, 255, 255}));

    // Empties this cache alone; the shared one still finds its texture under the same path.
    own.removeAllTextures();
    EXPECT_EQ(own.getTextureForKey(dir / "pic.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(dir / "pic.png"), shared.get());

    EXPECT_FALSE(TextureCache::getInstance()->addImage(dir / "missing.png"));
    // Adds a picture straight from memory under a key that is not a path, which then works for
    // lookup and removal like any other.
    RefPtr<Texture2D> byKey = own.addImage(&image, "promo:1");
    ASSERT_TRUE(byKey);
    EXPECT_EQ(own.getTextureForKey("promo:1"), byKey.get());
    own.removeTextureForKey("promo:1");
    EXPECT_EQ(own.getTextureForKey("promo:1"), nullptr);

    RefPtr<Sprite> sprite = Sprite::create(dir / "pic.png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(2, 1));
    EXPECT_FALSE(Sprite::create(dir / "missing.png"));
    // This test has no fixture whose TearDown would do it, so it destroys the singletons it used
    // itself.
    TextureCache::destroyInstance();
    Director::destroyInstance();
}
