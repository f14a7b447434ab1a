// Nkkivohelper, nodes: layout, drawing to pictures, blinking and the falling snacks.
#include "game/util/Nkkivohelpernodes.h"

#include <algorithm>

#include "game/util/Nkrandom.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/io/FileUtils.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/RenderTexture.h"
#include "kivo/scene/Sprite.h"

#include <cmath>

using namespace kivo;

void Nkkivohelper::centerinparent(Node* node) { centerinparent(node, Vec2::ZERO); }

// Puts the node's position point, not its box, at the middle: a parent of 320 x 480 and an offset
// of (0, 10) give (160, 250). Without a parent nothing happens.
void Nkkivohelper::centerinparent(Node* node, const Vec2& offset) {
    Node* parent = node->getParent();
    if (!parent) return;
    const Size& size = parent->getContentSize();
    node->setPosition(Vec2(size.width / 2, size.height / 2) + offset);
}

RefPtr<Node> Nkkivohelper::centernode(const Size& size) {
    RefPtr<Node> node = Node::create();
    node->setContentSize(size);
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    node->setIgnoreAnchorPointForPosition(false);
    return node;
}

// Compares the children's heights, scale included, but not their positions, so a child placed high
// up can still stick out. Without children the height becomes `extra`.
void Nkkivohelper::adjustheightofnodetohighestchild(Node* node, float extra) {
    float highest = 0;
    for (const auto& child : node->getChildren()) highest = std::max(highest, child->getBoundingBox().size.height);
    node->setContentSize(Size(node->getContentSize().width, highest + extra));
}

void Nkkivohelper::adjustwidthofnodetowidestchild(Node* node) {
    float widest = 0;
    for (const auto& child : node->getChildren()) widest = std::max(widest, child->getBoundingBox().size.width);
    node->setContentSize(Size(widest, node->getContentSize().height));
}

namespace {

// `x` is the left edge of the next child. Spacing goes between children only: widths 30 and 50
// with spacing 10 give centres at 15 and 65 and a node width of 90. Without children the width
// becomes 0.
void placesidebyside(Node* node, float spacing, bool floored) {
    float x = 0;
    bool first = true;
    for (const auto& child : node->getChildren()) {
        if (!first) x += spacing;
        first = false;
        child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        child->setIgnoreAnchorPointForPosition(false);
        Size box = child->getBoundingBox().size;
        // Floored children stand with their lower edges at y = 0; the others share the node's
        // middle line.
        float y = floored ? box.height / 2 : node->getContentSize().height / 2;
        child->setPosition(x + box.width / 2, y);
        x += box.width;
    }
    node->setContentSize(Size(x, node->getContentSize().height));
}

}  // namespace

void Nkkivohelper::adjustwidthofnodetoholdchildrencentered(Node* node, float spacing) {
    placesidebyside(node, spacing, false);
}

void Nkkivohelper::adjustwidthofnodetoholdchildrenfloored(Node* node, float spacing) {
    placesidebyside(node, spacing, true);
}

// Stacks upward from `start`, and `bottom` is added beyond the last child, at the upper end.
// Heights 20 and 30 with spacing 5, start 10 and bottom 8 give centres at 20 and 50 and a node
// height of 73.
void Nkkivohelper::adjustheightofnodetoholdchildrencentered(Node* node, float spacing, bool reverse, float bottom,
                                                            float start) {
    // A copy, so that reversing it leaves the node's own order of children alone.
    std::vector<RefPtr<Node>> children = node->getChildren();
    if (reverse) std::reverse(children.begin(), children.end());
    float y = start;
    bool first = true;
    for (const auto& child : children) {
        if (!first) y += spacing;
        first = false;
        child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        child->setIgnoreAnchorPointForPosition(false);
        // The unscaled height, unlike the bounding boxes used for placing side by side.
        float height = child->getContentSize().height;
        child->setPosition(node->getContentSize().width / 2, y + height / 2);
        y += height;
    }
    node->setContentSize(Size(node->getContentSize().width, y + bottom));
}

// Spreads the children from the top down with equal space above and below each, and changes only
// y. It expects unscaled children anchored at their middle. In a height of 100, children of 20 and
// 40 leave 40 over, so the gap is 10 and the centres are at 80 and 30. Children too tall for the
// node give a negative gap and overlap.
void Nkkivohelper::alignchildrenvertically(Node* node) {
    const auto& children = node->getChildren();
    // Also keeps the division by the number of children from dividing by zero.
    if (children.empty()) return;
    float boxheight = node->getBoundingBox().size.height;
    float sum = 0;
    for (const auto& child : children) sum += child->getBoundingBox().size.height;
    float gap = (boxheight - sum) / static_cast<float>(children.size()) / 2;
    float top = boxheight;
    for (const auto& child : children) {
        float half = child->getContentSize().height / 2;
        float y = top - (half + gap);
        child->setPositionY(y);
        top = y - (half + gap);
    }
}

// Starts again from full size on each call, so a label whose text became shorter grows back. A
// label 200 wide with a limit of 150 and a step of 0.1 goes through 180 and 160 and stops at 140,
// scale 0.7.
void Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(Node* node, float maxwidth, float step) {
    // A step of zero or less would never make the node narrower, and the loop would not end.
    if (step <= 0) return;
    float scale = 1.0f;
    node->setScale(scale);
    // Stops at a scale of zero at the latest, where every box is 0 wide.
    while (node->getBoundingBox().size.width > maxwidth && scale > 0) {
        scale = std::max(0.0f, scale - step);
        node->setScale(scale);
    }
}

void Nkkivohelper::rendernodetospriteframecache(Node* node, const std::string& name) {
    // The scaled size; rounding it up below keeps a fractional edge, so 40.2 points get a picture
    // 41 wide.
    Size box = node->getBoundingBox().size;
    RefPtr<RenderTexture> picture =
        RenderTexture::create(static_cast<int>(std::ceil(box.width)), static_cast<int>(std::ceil(box.height)));
    if (!picture) return;
    // The node may be in use in a scene, so what is changed for the drawing is saved here and put
    // back afterwards.
    Vec2 position = node->getPosition();
    bool ignoreanchor = node->isIgnoreAnchorPointForPosition();
    float scaley = node->getScaleY();
    node->setIgnoreAnchorPointForPosition(false);
    node->setPosition(picture->getContentSize().width / 2, picture->getContentSize().height / 2);
    // The off-screen picture is stored bottom row first, the other way round from a loaded
    // picture: drawn upside down into it, the node reads upright from the frame.
    node->setScaleY(-scaley);
    picture->beginWithClear(0, 0, 0, 0);
    picture->visitNode(*node);
    picture->end();
    node->setScaleY(scaley);
    node->setPosition(position);
    node->setIgnoreAnchorPointForPosition(ignoreanchor);
    Texture2D* texture = picture->getTexture();
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())), name);
}

// Returns the full path of the written file, or an empty string when the picture cannot be made or
// saved.
std::string Nkkivohelper::rendernodetopng(Node* node, const Size& size, const Vec2& origin,
                                          const std::string& filename) {
    RefPtr<RenderTexture> picture =
        RenderTexture::create(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
    if (!picture) return "";
    Vec2 position = node->getPosition();
    Vec2 anchor = node->getAnchorPoint();
    // With this anchor `origin` is where the node's lower left corner lands in the picture: (-20,
    // -10) cuts 20 points off the left and 10 off the bottom.
    node->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    node->setPosition(origin);
    picture->beginWithClear(0, 0, 0, 0);
    picture->visitNode(*node);
    picture->end();
    node->setAnchorPoint(anchor);
    node->setPosition(position);
    std::string path = FileUtils::getInstance()->getWritablePath() + filename;
    return picture->saveToFile(path, true) ? path : "";
}

void Nkkivohelper::nkblinknode(Node* node, float on, float off) {
    // Begins with the visible phase: on = 0.5 and off = 0.25 repeat every 0.75 s. The tag lets
    // nkstopblinksrecursivelyinnode find it.
    auto blink = RepeatForever::create(
        Sequence::create(Show::create(), DelayTime::create(on), Hide::create(), DelayTime::create(off)));
    blink->setTag(tagblink());
    node->runAction(blink);
}

// Leaves the visibility as the stop finds it, so a node caught in its off phase stays hidden until
// the caller shows it.
void Nkkivohelper::nkstopblinksrecursivelyinnode(Node* node) {
    node->stopAllActionsByTag(tagblink());
    for (const auto& child : node->getChildren()) nkstopblinksrecursivelyinnode(child);
}

// One fall from above the parent to below it, after which the callback starts the next with new
// random values. The chain ends when the sprite has no parent.
void Nkkivohelper::maketobbelfall(Sprite* sprite) {
    Node* parent = sprite->getParent();
    if (!parent) return;
    const Size& size = parent->getContentSize();
    float height = sprite->getContentSize().height;
    // Drawn into locals, x first: the two draws as arguments of one call would come in an
    // order each compiler picks for itself.
    float startx = static_cast<float>(Nkrandom::randomfromzero(static_cast<int>(size.width)));
    // At least 300 points above the top edge, plus a random part, so sprites started together
    // arrive at different times.
    float starty = size.height + 300 + static_cast<float>(Nkrandom::randomfromzero(600));
    Vec2 start(startx, starty);
    Vec2 target(start.x - 100 + static_cast<float>(Nkrandom::random(0, 200)), -height);
    sprite->setPosition(start);
    // The time follows from the distance, so a long fall is not faster: from y = 780 straight down
    // to -40 is 820 points, about 13.7 s at 60 points per second.
    float distance = start.distance(target);
    // 42 to 78 points per second.
    float speed = (0.7f + static_cast<float>(Nkrandom::random(0, 60)) * 0.01f) * 60.0f;
    // The callback runs on the sprite, so the sprite is alive whenever it runs.
    sprite->runAction(Sequence::create(MoveTo::create(distance / speed, target),
                                       CallFunc::create([sprite] { maketobbelfall(sprite); })));
    // Each fall adds a spin of its own, so the one from the fall before has to go or the turns
    // would add up.
    sprite->stopActionByTag(1);
    // One full turn in either direction, taking from 3.9 to 4.9 s.
    float turn = Nkrandom::randompartoutof(1, 2) ? 360.0f : -360.0f;
    auto spin =
        RepeatForever::create(RotateBy::create(3.9f + static_cast<float>(Nkrandom::random(0, 10)) * 0.1f, turn));
    spin->setTag(1);
    sprite->runAction(spin);
}
