#include "desktop/demo/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"
#include "kivo/io/FileUtils.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/DrawNode.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/ParticleSystem.h"
#include "kivo/scene/RenderTexture.h"
#include "kivo/scene/Sprite.h"

namespace tinktink::demo {

using namespace kivo;

namespace {

Color4F hsv(float h, float s, float v) {
    h = h - std::floor(h);
    float c = v * s, x = c * (1 - std::fabs(std::fmod(h * 6, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    switch (int(h * 6) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    return {r + m, g + m, b + m, 1};
}

// Premultiplied RGBA canvas in pixels, y down (row 0 at the top, as textures are stored).
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
    void put(int x, int y, Color4F c, float coverage) {
        if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0) return;
        float a = c.a * std::min(1.0f, coverage);
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(c.r * a * 255 + 0.5f);
        p[1] = uint8_t(c.g * a * 255 + 0.5f);
        p[2] = uint8_t(c.b * a * 255 + 0.5f);
        p[3] = uint8_t(a * 255 + 0.5f);
    }
    void rect(int x0, int y0, int rw, int rh, Color4F c) {
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x) put(x, y, c, 1);
    }
    // Anti-aliased disc, darker towards the rim so rotation is visible.
    void disc(float cx, float cy, float r, Color4F c) {
        for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
            for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                float shade = 1.0f - 0.35f * (d / r);
                put(x, y, {c.r * shade, c.g * shade, c.b * shade, c.a}, r - d + 0.5f);
            }
    }
};

Sprite* addSprite(Node* parent, SpriteFrame* frame, Vec2 position) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(frame);
    sprite->setPosition(position);
    parent->addChild(sprite);
    return sprite;
}

void spin(Node* node, float degreesPerSecond) {
    node->schedule(
        [node, degreesPerSecond](float dt) { node->setRotation(node->getRotation() + degreesPerSecond * dt); },
        "demo.spin");
}

// A soft white glow, brightest in the middle (particles tint it).
RefPtr<Texture2D> makeGlowTexture() {
    const int side = 32;
    Canvas c(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float d = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f) / (side / 2.0f);
            c.put(x, y, {1, 1, 1, 1}, std::max(0.0f, 1 - d) * std::max(0.0f, 1 - d));
        }
    return Texture2D::createWithPixels(std::move(c.px), side, side, true);
}

}  // namespace

DemoSheet makeDemoSheet(float hue) {
    float scale = Director::getInstance()->getContentScaleFactor();
    if (scale <= 0) scale = 1;
    const int s = int(std::lround(scale));  // pixels per point (1 or 2)
    // 128 x 64 points: ball at (0,0), box at (34,0), bar rotated at (68,0) covering 32 x 16,
    // trimmed star at (102,0) covering 16 x 16. Two points of transparent gap between frames keep
    // linear filtering from pulling a neighbour's edge into a scaled sprite.
    Canvas c(128 * s, 64 * s);
    Color4F main = hsv(hue, 0.75f, 0.95f), second = hsv(hue + 0.5f, 0.6f, 0.9f);
    c.disc(16.0f * s, 16.0f * s, 15.5f * s, main);
    c.disc(11.0f * s, 11.0f * s, 4.0f * s, {1, 1, 1, 0.8f});  // highlight: shows rotation
    c.rect(34 * s, 0, 32 * s, 32 * s, second);
    c.rect(34 * s, 0, 32 * s, 6 * s, {1, 1, 1, 1});  // top band of the box
    // The bar is 16 wide x 32 tall upright; stored turned 90 degrees clockwise it covers
    // 32 x 16 in the sheet, its top end at the sheet's right.
    c.rect(68 * s, 0, 32 * s, 16 * s, main);
    c.rect(92 * s, 0, 8 * s, 16 * s, {1, 1, 1, 1});
    c.disc(110.0f * s, 8.0f * s, 7.5f * s, {1.0f, 0.85f, 0.1f, 1});

    DemoSheet sheet;
    sheet.texture = Texture2D::createWithPixels(std::move(c.px), c.w, c.h, true);
    sheet.ball = SpriteFrame::create(sheet.texture, Rect(0, 0, 32, 32), false, Vec2::ZERO, Size(32, 32));
    sheet.box = SpriteFrame::create(sheet.texture, Rect(34, 0, 32, 32), false, Vec2::ZERO, Size(32, 32));
    sheet.bar = SpriteFrame::create(sheet.texture, Rect(68, 0, 16, 32), true, Vec2::ZERO, Size(16, 32));
    sheet.trimmed = SpriteFrame::create(sheet.texture, Rect(102, 0, 16, 16), false, Vec2(4, 4), Size(32, 32));
    return sheet;
}

std::string demoFontFile() {
    FileUtils* files = FileUtils::getInstance();
    if (files->isFileExist("fonts/rounded-x-mplus-2p-bold.ttf")) return "fonts/rounded-x-mplus-2p-bold.ttf";
    return "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf";
}

RefPtr<Scene> createDemoScene(uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    RefPtr<Scene> scene = Scene::create();
    Size size = Director::getInstance()->getWinSize();
    const float w = size.width, h = size.height;

    // Background: a vertical gradient, and a translucent colour band over it.
    scene->addChild(LayerGradient::create(Color4B(40, 60, 140, 255), Color4B(250, 170, 90, 255)), -10);
    RefPtr<LayerColor> band = LayerColor::create(Color4B(255, 255, 255, 60), w, 40);
    band->setPosition(0, h * 0.5f - 20);
    scene->addChild(band, -5);

    DemoSheet sheet = makeDemoSheet(0.0f);
    DemoSheet other = makeDemoSheet(0.33f);

    // A row of sprites: plain, rotated frame, trimmed frame, faded, spinning.
    float rowY = h * 0.85f;
    addSprite(scene, sheet.ball, {w * 0.12f, rowY});
    addSprite(scene, sheet.bar, {w * 0.30f, rowY});
    addSprite(scene, sheet.trimmed, {w * 0.48f, rowY});
    addSprite(scene, sheet.box, {w * 0.66f, rowY})->setOpacity(110);
    Sprite* spinner = addSprite(scene, other.box, {w * 0.86f, rowY});
    spinner->setRotation(30);
    spin(spinner, 90);

    // Labels.
    std::string font = demoFontFile();
    if (RefPtr<Label> title = Label::createWithTTF("kivo デモ", font, 28)) {
        title->setPosition(w / 2, h * 0.94f);
        title->setTextColor(Color4B(255, 255, 255, 255));
        scene->addChild(title, 5);
    }
    if (RefPtr<Label> caption = Label::createWithTTF("コインをつなげよう 12345", font, 14)) {
        caption->setPosition(w / 2, h * 0.5f);
        caption->setTextColor(Color4B(40, 20, 90, 255));
        scene->addChild(caption, 5);
    }

    // A bitmap-font label when the game's resources are there (numbers in the game's own font).
    if (FileUtils::getInstance()->isFileExist("fonts/gamefontbig.fnt")) {
        if (RefPtr<Label> digits = Label::createWithBMFont("fonts/gamefontbig.fnt", "#12,345")) {
            digits->setPosition(w * 0.75f, h * 0.12f);
            scene->addChild(digits, 5);
        }
    }

    // Line drawing: a chain of coloured segments through random points, like the chain line.
    RefPtr<DrawNode> lines = DrawNode::create();
    lines->setLineWidth(15);
    Vec2 previous(w * 0.1f, h * 0.62f);
    for (int i = 1; i <= 6; ++i) {
        Vec2 next(w * (0.1f + 0.8f * float(i) / 6), h * (0.58f + 0.1f * unit(random)));
        lines->drawLine(previous, next, hsv(float(i - 1) * 30 / 360, 1, 1));
        lines->drawDot(previous, 6, {1, 1, 1, 1});
        previous = next;
    }
    lines->drawDot(previous, 6, {1, 1, 1, 1});
    lines->drawRect({w * 0.04f, h * 0.55f}, {w * 0.96f, h * 0.72f}, {1, 1, 1, 0.6f});
    scene->addChild(lines, 2);

    // Stencil clip: a gradient and stripes visible only through a ball-shaped stencil.
    RefPtr<Sprite> stencil = Sprite::createWithSpriteFrame(sheet.ball);
    stencil->setScale(2.5f);
    RefPtr<ClippingNode> clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(w * 0.27f, h * 0.33f);
    RefPtr<LayerGradient> inside = LayerGradient::create(Color4B(255, 40, 120, 255), Color4B(20, 200, 255, 255));
    inside->changeWidthAndHeight(100, 100);
    inside->setPosition(-50, -50);
    clip->addChild(inside);
    RefPtr<DrawNode> stripes = DrawNode::create();
    for (int i = -5; i <= 5; ++i)
        stripes->drawSegment({float(i) * 14 - 30, -50}, {float(i) * 14 + 30, 50}, 3, {1, 1, 1, 0.9f});
    clip->addChild(stripes);
    spin(stripes, -40);
    scene->addChild(clip, 3);

    // Scissor clip: a strip of sprites scrolling inside a window, as a scroll view shows them.
    RefPtr<ScissorNode> scroller = ScissorNode::create(Rect(0, 0, w * 0.42f, 70));
    scroller->setPosition(w * 0.53f, h * 0.28f);
    RefPtr<Node> strip = Node::create();
    for (int i = 0; i < 10; ++i) addSprite(strip, (i % 2 ? other.ball : sheet.box), {20.0f + 38.0f * float(i), 35});
    Node* stripRaw = strip;
    strip->schedule(
        [stripRaw](float dt) {
            float x = stripRaw->getPositionX() - 30 * dt;
            stripRaw->setPositionX(x < -200 ? 0 : x);
        },
        "demo.scroll");
    scroller->addChild(strip);
    RefPtr<DrawNode> frame = DrawNode::create();
    frame->setLineWidth(2);
    frame->drawRect({w * 0.53f, h * 0.28f}, {w * 0.95f, h * 0.28f + 70}, {1, 1, 1, 1});
    scene->addChild(scroller, 3);
    scene->addChild(frame, 3);

    // Render texture: a little picture drawn once off screen, shown twice (once tilted).
    if (RefPtr<RenderTexture> picture = RenderTexture::create(72, 72)) {
        RefPtr<Node> content = Node::create();
        RefPtr<LayerColor> back = LayerColor::create(Color4B(255, 255, 255, 200), 72, 72);
        content->addChild(back);
        addSprite(content, other.ball, {24, 24});
        addSprite(content, sheet.trimmed, {50, 50});
        RenderTexture* raw = picture;
        // Drawn at the first frame, when a renderer exists; the scene itself may be built earlier.
        RefPtr<Node> keep = content;
        picture->scheduleOnce(
            [raw, keep](float) {
                raw->beginWithClear(0, 0, 0, 0);
                raw->visitNode(*keep);
                raw->end();
            },
            0, "demo.paint");
        picture->setPosition(w * 0.2f, h * 0.12f);
        scene->addChild(picture, 4);
        RefPtr<Sprite> copy = Sprite::createWithTexture(picture->getTexture());
        copy->setFlippedY(true);
        copy->setRotation(-15);
        copy->setPosition(w * 0.45f, h * 0.12f);
        scene->addChild(copy, 4);
    }
    // Touches draw: a dot where a finger (or the mouse) goes down, a trail while it moves.
    RefPtr<DrawNode> trail = DrawNode::create();
    trail->setName("demo.trail");
    scene->addChild(trail, 20);
    RefPtr<EventListenerTouchOneByOne> touches = EventListenerTouchOneByOne::create();
    DrawNode* trailRaw = trail;
    touches->onTouchBegan = [trailRaw](Touch* touch, Event*) {
        trailRaw->drawDot(touch->getLocation(), 10, {1, 1, 1, 0.9f});
        return true;
    };
    touches->onTouchMoved = [trailRaw](Touch* touch, Event*) {
        trailRaw->drawSegment(touch->getPreviousLocation(), touch->getLocation(), 4, {1, 1, 1, 0.9f});
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, trail);

    // Particles: an additive fountain of glows.
    if (RefPtr<ParticleSystem> fountain = ParticleSystem::createWithTotalParticles(150)) {
        fountain->setTexture(makeGlowTexture());
        fountain->setBlendFunc(BlendFunc::ADDITIVE);
        fountain->setRandomSeed(uint32_t(seed));
        fountain->setEmitterMode(ParticleSystem::Mode::GRAVITY);
        fountain->setDuration(ParticleSystem::DURATION_INFINITY);
        fountain->setEmissionRate(60);
        fountain->setLife(2.0f);
        fountain->setLifeVar(0.5f);
        fountain->setAngle(90);
        fountain->setAngleVar(20);
        fountain->setSpeed(140);
        fountain->setSpeedVar(30);
        fountain->setGravity(Vec2(0, -120));
        fountain->setStartSize(18);
        fountain->setStartSizeVar(6);
        fountain->setEndSize(4);
        fountain->setStartColor({1.0f, 0.8f, 0.3f, 1});
        fountain->setEndColor({1.0f, 0.2f, 0.6f, 0.2f});
        fountain->setPosition(w * 0.8f, h * 0.04f);
        scene->addChild(fountain, 6);
    }
    return scene;
}

RefPtr<Scene> createSpriteFieldScene(int sprites, int sheets, int labels, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    RefPtr<Scene> scene = Scene::create();
    Size size = Director::getInstance()->getWinSize();
    std::vector<DemoSheet> sheetList;
    for (int i = 0; i < std::max(1, sheets); ++i)
        sheetList.push_back(makeDemoSheet(float(i) / float(std::max(1, sheets))));
    scene->addChild(LayerColor::create(Color4B(30, 30, 40, 255)), -1);
    // Runs of 50 sprites per sheet: the batch breaks only where the sheet changes.
    const int run = 50;
    for (int i = 0; i < sprites; ++i) {
        DemoSheet& sheet = sheetList[size_t((i / run) % int(sheetList.size()))];
        SpriteFrame* frames[4] = {sheet.ball, sheet.box, sheet.bar, sheet.trimmed};
        Sprite* sprite = addSprite(scene, frames[i % 4], {unit(random) * size.width, unit(random) * size.height});
        sprite->setRotation(unit(random) * 360);
    }
    std::string font = demoFontFile();
    for (int i = 0; i < labels; ++i) {
        if (RefPtr<Label> label = Label::createWithTTF("ラベル " + std::to_string(i * 1111), font, 16)) {
            label->setPosition(size.width / 2, size.height * (float(i) + 0.5f) / float(labels));
            scene->addChild(label, 1);
        }
    }
    return scene;
}

std::vector<std::string> demoSceneNames() { return {"demo", "sprites"}; }

RefPtr<Scene> createSceneByName(const std::string& name, uint64_t seed) {
    if (name == "demo") return createDemoScene(seed);
    if (name == "sprites") return createSpriteFieldScene(300, 2, 10, seed);
    return nullptr;
}

}  // namespace tinktink::demo
