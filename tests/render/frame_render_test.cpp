// A node rendered into the sprite-frame cache by the game's helper shows upright when a sprite
// draws that frame.
#include "RenderFixture.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace tinktink::rendertest {

TEST_F(RenderTest, NodeRenderedIntoTheFrameCacheShowsUpright) {
    // A 40 x 40 card: red on top, blue below.
    RefPtr<Node> card = Node::create();
    card->setContentSize(Size(40, 40));
    card->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    RefPtr<LayerColor> top = LayerColor::create(Color4B(255, 0, 0, 255), 40, 20);
    top->setPosition(0, 20);
    RefPtr<LayerColor> bottom = LayerColor::create(Color4B(0, 0, 255, 255), 40, 20);
    card->addChild(top);
    card->addChild(bottom);
    card->setPosition(300, 300);

    RefPtr<Scene> scene = Scene::create();
    render(scene, 1);
    Nkkivohelper::rendernodetospriteframecache(card, "card");
    EXPECT_EQ(card->getPosition(), Vec2(300, 300));

    RefPtr<Sprite> shown = Sprite::createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName("card"));
    ASSERT_NE(shown, nullptr);
    shown->setPosition(160, 240);
    scene->addChild(shown);
    render(scene);
    Pixel upper = at(160, 250), lower = at(160, 230);
    EXPECT_GT(upper.r, 200);
    EXPECT_LT(upper.b, 50);
    EXPECT_GT(lower.b, 200);
    EXPECT_LT(lower.r, 50);
}

}  // namespace tinktink::rendertest
