/*
 * Draws nodes into an off-screen texture through the Director's renderer and shows that texture
 * with a sprite this node owns. init() sets up the target and the sprite; afterwards begin() or
 * beginWithClear() opens a pass, visitNode() draws into it and end() closes it. The _drawing flag
 * ties these together: it is set when the renderer accepts the pass, and without it visitNode()
 * and end() do nothing. newImage() opens a short pass of its own to read the pixels back, and
 * saveToFile() builds on it.
 */
#include "kivo/scene/RenderTexture.h"

#include <cmath>
#include <vector>

#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/render/Renderer.h"

namespace kivo {

RefPtr<RenderTexture> RenderTexture::create(int widthPoints, int heightPoints) {
    RefPtr<RenderTexture> rt(new RenderTexture());
    if (!rt->init(widthPoints, heightPoints)) return nullptr;
    return rt;
}

bool RenderTexture::init(int widthPoints, int heightPoints) {
    float scale = Director::getInstance()->getContentScaleFactor();
    // Rounds to whole pixels: 101 points at scale 1.5 give 151.5, which becomes 152. The check
    // below comes before the size_t cast, where a negative size would turn into a huge allocation.
    int w = int(std::lround(float(widthPoints) * scale));
    int h = int(std::lround(float(heightPoints) * scale));
    if (w <= 0 || h <= 0) return false;
    _target.widthPixels = w;
    _target.heightPixels = h;
    _target.points = Size(float(widthPoints), float(heightPoints));
    // Four zero bytes per pixel, so the picture starts out fully transparent.
    _target.texture = Texture2D::createWithPixels(std::vector<uint8_t>(size_t(w) * h * 4, 0), w, h);
    if (!_target.texture) return false;
    _sprite = Sprite::createWithTexture(_target.texture);
    // GL stores the picture bottom row first, the opposite of a loaded texture.
    _sprite->setFlippedY(true);
    _sprite->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(_target.points);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // The sprite is not added as a child, so it is centred by hand to cover the content area
    // exactly.
    _sprite->setPosition(Vec2(float(widthPoints) / 2, float(heightPoints) / 2));
    return true;
}

Renderer* RenderTexture::renderer() const { return Director::getInstance()->getRenderer(); }

void RenderTexture::begin() {
    Renderer* r = renderer();
    // A null colour keeps the existing picture.
    _drawing = r && r->beginRenderTexture(_target, nullptr);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    Renderer* rend = renderer();
    Color4F clearColor(r, g, b, a);
    _drawing = rend && rend->beginRenderTexture(_target, &clearColor);
}

void RenderTexture::visitNode(Node& node) {
    if (!_drawing) return;
    node.visit(*renderer(), AffineTransform::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
}

void RenderTexture::end() {
    if (!_drawing) return;
    _drawing = false;
    // The renderer needs no null check here, because _drawing is set only after one was found.
    renderer()->endRenderTexture();
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

RefPtr<Image> RenderTexture::newImage() {
    const int w = _target.widthPixels, h = _target.heightPixels;
    std::vector<uint8_t> pixels;
    Renderer* r = renderer();
    if (r && r->beginRenderTexture(_target, nullptr)) {
        pixels = r->readPixels(0, 0, w, h);
        r->endRenderTexture();
    }
    // Without a renderer, or after a short read, the buffer has the wrong length and is replaced
    // by transparent pixels; a 320 x 128 pixel picture needs 163840 bytes.
    if (pixels.size() != size_t(w) * h * 4) pixels.assign(size_t(w) * h * 4, 0);
    RefPtr<Image> image = makeRef<Image>();
    if (!image->initWithRawData(std::move(pixels), w, h)) return nullptr;
    return image;
}

bool RenderTexture::saveToFile(const std::string& name, bool withAlpha) {
    RefPtr<Image> image = newImage();
    if (!image) return false;
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->isAbsolutePath(name) ? name : files->getWritablePath() + name;
    return image->saveToFile(path, withAlpha);
}

void RenderTexture::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (!isVisible()) return;
    // The picture sits under the children, like a background of this node.
    AffineTransform nodeToWorld = getNodeToParentTransform().concat(parentToWorld);
    _sprite->visit(renderer, nodeToWorld, parentFlags);
    // Takes the parent's transform, not nodeToWorld, since this node's own transform would
    // otherwise be applied twice.
    Node::visit(renderer, parentToWorld, parentFlags);
}

}  // namespace kivo
