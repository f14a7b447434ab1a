/*
 * Builds the frame that the collection scenes share and places pictures, texts and buttons on it.
 * A subclass calls buildframe first, because background() has no node before that; it then passes
 * that node as the parent to the place functions. Banners and music wait for the end of the
 * entering transition, and the music stops, if asked, when the leaving one starts.
 */
#include "game/collection/Collectionscene.h"

#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/render/SpriteFrameCache.h"

using namespace kivo;

bool Collectionscene::buildframe(const std::vector<Popuptype>& popups, const std::string& sheet,
                                 const std::string& backgroundname) {
    std::vector<Masteradtype> adtypes{Masteradtype::banner};
    if (isTallScreen()) adtypes.insert(adtypes.end(), {Masteradtype::topspace, Masteradtype::bottomspace});
    bool built = initWithColorback(Color4B(0, 0, 0, 255), popups, adtypes);

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile(sheet);
    // A picture file serves as a frame of its own name, so it gets the same framing.
    if (backgroundname.find('/') != std::string::npos && !frames->getSpriteFrameByName(backgroundname)) {
        if (RefPtr<Sprite> picture = Sprite::create(backgroundname)) {
            // Cached under its path, so the lookup above finds it the next time and the file is
            // not loaded again.
            frames->addSpriteFrame(picture->getSpriteFrame(), backgroundname);
        }
    }
    _background = addbackground(backgroundname);
    if (!_background) {
        // Without its picture the scene still lays out on a 320 x 480 area in the middle.
        _background = Nkkivohelper::centernode(Size(320, 480));
        canvas()->addChild(_background);
        Nkkivohelper::centerinparent(_background);
    }
    // A missing background does not change the result; only the frame's own setup decides it.
    return built;
}

void Collectionscene::onEnterTransitionDidFinish() {
    handlebannersthroughnkpromo(_screenname);
    Masterscene::onEnterTransitionDidFinish();
    // An empty name starts nothing and leaves any music already playing as it is.
    if (!_music.empty()) Nksound::bgmplay(_music, true);
}

void Collectionscene::onExitTransitionDidStart() {
    if (_stopmusic) Nksound::bgmstop();
    Masterscene::onExitTransitionDidStart();
}

RefPtr<Sprite> Collectionscene::placesprite(Node* parent, const std::string& frame, const Vec2& position) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(frame);
    // The result is never null, so callers can chain setName and the like without a check.
    if (!sprite) sprite = Sprite::create();
    sprite->setPosition(position);
    parent->addChild(sprite);
    return sprite;
}

RefPtr<Label> Collectionscene::placeword(Node* parent, const std::string& text, float size, const Color4B& colour,
                                         const Vec2& position) {
    RefPtr<Label> label = Label::createWithTTF(text, wordfont(), size);
    // Unlike placesprite this can return null, and then nothing has been added to the parent.
    if (!label) return nullptr;
    label->setTextColor(colour);
    label->setPosition(position);
    parent->addChild(label);
    return label;
}

RefPtr<Label> Collectionscene::placenumber(Node* parent, const std::string& text, const Vec2& position) {
    RefPtr<Label> label = Label::createWithBMFont(numberfont(), text);
    if (!label) return nullptr;
    label->setPosition(position);
    parent->addChild(label);
    return label;
}

RefPtr<Button> Collectionscene::placebutton(Node* parent, const std::string& frame, const Vec2& position,
                                            std::function<void()> action) {
    RefPtr<Button> button = Shrinkbutton::createShrinkbutton(frame);
    button->setPosition(position);
    button->addClickEventListener([action](Ref*) { action(); });
    parent->addChild(button);
    return button;
}

Vec2 Collectionscene::cornerposition(Node* parent, Node* button) {
    const Size& area = parent->getContentSize();
    const Size& size = button->getContentSize();
    // This is the point for the button's middle: a 40 x 40 button on a 320 x 480 parent gets 320 -
    // 20 - 10 = 290 and 480 - 20 - 10 = 450.
    return Vec2(area.width - size.width / 2 - 10, area.height - size.height / 2 - 10);
}
