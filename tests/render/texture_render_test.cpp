// Pictures from files on the GPU: their pixels leave memory once uploaded and come back from the
// file after a lost context; 16-bit formats draw what RGBA8 draws, within their steps.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderFixture.h"
#include "kivo/core/Director.h"
#include "kivo/io/Image.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Sprite.h"
#include "tests/kivo/io/TempDir.h"

namespace tinktink::rendertest {
namespace {

using namespace kivo;

// Gives every test a freshly written picture.png in a temporary directory, so a texture can be
// loaded by path and decoded again from the same file later.
class TextureRender : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // 32 x 32: the left half opaque orange, the right half half-transparent sky blue.
        std::vector<uint8_t> pixels(32 * 32 * 4);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Four bytes a pixel and no padding between rows: x = 16, y = 1 starts at byte (32
                // + 16) * 4 = 192.
                uint8_t* p = &pixels[(size_t(y) * 32 + x) * 4];
                const bool left = x < 16;
                p[0] = left ? 250 : 60, p[1] = left ? 140 : 170, p[2] = left ? 20 : 240, p[3] = left ? 255 : 128;
            }
        }
        Image image;
        ASSERT_TRUE(image.initWithRawData(std::move(pixels), 32, 32));
        ASSERT_TRUE(image.saveToFile(_dir / "picture.png"));
    }
    void TearDown() override {
        TextureCache::destroyInstance();
        RenderTest::TearDown();
    }

    RefPtr<Scene> sceneWith(Texture2D* texture) {
        RefPtr<Scene> scene = Scene::create();
        RefPtr<Sprite> sprite = Sprite::createWithTexture(texture);
        // The 32-point picture spans x 144 to 176 here, so the tests' probes at 152 and 168 fall
        // in the middle of the orange and the blue half.
        sprite->setPosition(160, 240);
        scene->addChild(sprite);
        return scene;
    }

    TempDir _dir;
};

TEST_F(TextureRender, APictureFromAFileLeavesMemoryOnUploadAndComesBackAfterALostContext) {
    RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(_dir / "picture.png");
    ASSERT_TRUE(texture);
    EXPECT_FALSE(texture->getPixels().empty()) << "kept for the upload to come";
    RefPtr<Scene> scene = sceneWith(texture);
    render(scene);
    EXPECT_TRUE(texture->getPixels().empty());
    // A copy, because the second render replaces the frame held in _pixels.
    const std::vector<uint8_t> before = _pixels;
    // Without this check, two empty frames would also compare equal below.
    ASSERT_GT(at(152, 240).brightness(), 300) << "the orange half is drawn";

    // The order matters: render targets are preserved while the old context still exists, and the
    // renderer can rebuild only after the window has a new one.
    renderer()->preserveRenderTargets();
    renderer()->contextLost();
    std::string error;
    ASSERT_TRUE(window()->recreateContext(&error)) << error;
    ASSERT_TRUE(renderer()->contextRecreated(&error)) << error;
    render(scene);
    EXPECT_TRUE(_pixels == before) << "the same picture, decoded again from its file";
    EXPECT_TRUE(texture->getPixels().empty());
}

// The renderer holds what it drew until it has deleted the GPU copy; that hold must not count as
// a use, or a scene's pictures would stay in the cache and on the GPU for the rest of the run.
TEST_F(TextureRender, APictureNoSceneShowsLeavesTheCacheAndTheGpu) {
    TextureCache* cache = TextureCache::getInstance();
    GLuint name = 0;
    {
        RefPtr<Texture2D> texture = cache->addImage(_dir / "picture.png");
        ASSERT_TRUE(texture);
        render(sceneWith(texture));
        name = texture->getGpuName();
        ASSERT_NE(name, 0u);
        cache->removeUnusedTextures();
        EXPECT_EQ(cache->getTextureCount(), 1u) << "still shown and held here";
    }
    RefPtr<Scene> empty = Scene::create();
    render(empty, 2);
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u) << "nothing but the renderer holds it";
    EXPECT_FALSE(glIsTexture(name)) << "the GPU copy goes with it, not at the next sweep";

    // Drawn again, it comes back from its file.
    RefPtr<Texture2D> again = cache->addImage(_dir / "picture.png");
    ASSERT_TRUE(again);
    render(sceneWith(again));
    EXPECT_GT(at(152, 240).brightness(), 300);
}

TEST_F(TextureRender, SixteenBitFormatsDrawWithinTheirSteps) {
    struct Case {
        PixelFormat format;
        int tolerance;  // per channel, 0..255: half a step of the format, plus blending's rounding
    };
    RefPtr<Texture2D> reference = TextureCache::getInstance()->addImage(_dir / "picture.png");
    render(sceneWith(reference));
    const Pixel opaque = at(152, 240), translucent = at(168, 240);
    // A step is 255 / 31, about 8.2, for five bits and 255 / 15 = 17 for four, so half a step is
    // about 4.1 or 8.5. RGB565 stores no alpha, but over black a colour already multiplied by its
    // alpha looks the same without it: 240 at alpha 128 shows as about 120 either way.
    for (Case c : {Case{PixelFormat::RGB565, 5}, Case{PixelFormat::RGBA4444, 10}}) {
        SCOPED_TRACE(int(c.format));
        // A separate cache, since the shared one already holds this path as the reference texture.
        TextureCache own;
        RefPtr<Texture2D> texture = own.addImage(_dir / "picture.png", c.format);
        ASSERT_TRUE(texture);
        render(sceneWith(texture));
        for (auto [want, got] : {std::pair{opaque, at(152, 240)}, std::pair{translucent, at(168, 240)}}) {
            EXPECT_NEAR(got.r, want.r, c.tolerance);
            EXPECT_NEAR(got.g, want.g, c.tolerance);
            EXPECT_NEAR(got.b, want.b, c.tolerance);
        }
    }
}

}  // namespace
}  // namespace tinktink::rendertest
