// Slider: the thumb follows the finger in whole percents, the progress picture is cut at the
// thumb, and the release is reported once.
#include "kivo/ui/Slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/Texture2D.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Sprite.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;

class SliderTest : public KivoTest {
protected:
    // The frames are registered before the slider is created, because PLIST makes it look up its
    // three pictures by name in the sprite frame cache.
    void SetUp() override {
        KivoTest::SetUp();
        frame("track", 200, 10);
        frame("progress", 200, 10);
        frame("thumb", 20, 20);
        scene = runScene();
        slider = Slider::create("track", "progress", "thumb", Button::TextureResType::PLIST);
        // The track spans x 60..260 at y 100.
        slider->setPosition(160, 100);
        scene->addChild(slider);
        // The percent is read inside the callback, so each entry holds the value the slider had
        // when it reported that event.
        slider->addEventListener([this](Slider* s, Slider::EventType type) {
            events.push_back({type, s->getPercent()});
        });
    }
    // The frame cache is a singleton, so it is dropped here to keep one test's frames out of the
    // next.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        KivoTest::TearDown();
    }
    // Registers an opaque white w x h picture under `name`, four bytes a pixel: the 200 x 10 track
    // takes 8000 bytes.
    void frame(const char* name, int w, int h) {
        RefPtr<Texture2D> texture =
            Texture2D::createWithPixels(std::vector<uint8_t>(size_t(w) * h * 4, 255), w, h, true);
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(texture, Rect(0, 0, float(w), float(h))).get(), name);
    }
    // Width of the visible part of the progress picture, read from the stencil. It relies on the
    // clipping node being the slider's second child.
    float cutwidth() const {
        auto* clip = dynamic_cast<ClippingNode*>(slider->getChildren()[1].get());
        return clip->getStencil()->getContentSize().width;
    }

    struct Heard {
        Slider::EventType type;
        int percent;
    };
    RefPtr<Scene> scene;
    RefPtr<Slider> slider;
    std::vector<Heard> events;
};

TEST_F(SliderTest, SetPercentClampsAndPlacesTheThumbAndTheCut) {
    const struct { int set, expected; } cases[] = {{0, 0}, {50, 50}, {100, 100}, {-5, 0}, {140, 100}};
    for (const auto& c : cases) {
        slider->setPercent(c.set);
        EXPECT_EQ(slider->getPercent(), c.expected) << c.set;
        // The track is 200 points wide, so one percent is 2 points: 50 puts the thumb at x 100,
        // measured from the track's left end.
        EXPECT_FLOAT_EQ(slider->thumb()->getPosition().x, 2.0f * c.expected) << c.set;
        EXPECT_FLOAT_EQ(cutwidth(), 2.0f * c.expected) << c.set;
    }
    EXPECT_TRUE(events.empty()) << "setting the value is not a player's change";
}

TEST_F(SliderTest, TheFingerMovesTheThumbAndTheReleaseIsReportedOnce) {
    slider->setPercent(10);
    // The track starts at x 60, so this touch gives (160 - 60) / 200 = 50 percent, up from 10.
    director->injectTouchBegan(1, Vec2(160, 100));  // the middle of the track
    director->injectTouchMoved(1, Vec2(160, 150));  // same x, off the track: no change
    director->injectTouchMoved(1, Vec2(300, 150));  // past the right end
    director->injectTouchEnded(1, Vec2(300, 150));
    // Three events for four touches, as the move that keeps x at 160 adds none. The assert also
    // guards the indexing below.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, Slider::EventType::PERCENT_CHANGED);
    EXPECT_EQ(events[0].percent, 50);
    EXPECT_EQ(events[1].percent, 100);
    EXPECT_EQ(events[2].type, Slider::EventType::RELEASED);
    EXPECT_EQ(events[2].percent, 100);
}

TEST_F(SliderTest, TouchesOutsideOrWhileHiddenOrDisabledAreNotClaimed) {
    director->injectTouchBegan(1, Vec2(160, 140));  // above the track
    director->injectTouchEnded(1, Vec2(160, 140));
    slider->setEnabled(false);
    director->injectTouchBegan(2, Vec2(160, 100));
    director->injectTouchEnded(2, Vec2(160, 100));
    // Enabled again, so that only the hidden scene can turn the third touch away.
    slider->setEnabled(true);
    scene->setVisible(false);
    director->injectTouchBegan(3, Vec2(160, 100));
    director->injectTouchEnded(3, Vec2(160, 100));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(slider->getPercent(), 0);
}

TEST_F(SliderTest, TheThumbOverhangCountsAsTheEnd) {
    // At 0 percent the 20-point thumb is centred on x 60 and covers 50..70, so x 52 hits it. The
    // value stays 0, which leaves the release as the only event.
    director->injectTouchBegan(1, Vec2(52, 100));  // left of the track, on the thumb's half
    director->injectTouchEnded(1, Vec2(52, 100));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Slider::EventType::RELEASED);
    EXPECT_EQ(slider->getPercent(), 0);
}

}  // namespace
}  // namespace kivo
