/*
 * Turns the records of matching promotion screens into buttons, sprites and ticker bands under one
 * node. prepareScreen gets the screens from the client and processScreen adds their items kind by
 * kind, using one builder for each kind of record. The builders share applySharedStuffToItem for
 * placement, and button pictures pass through the shared sprite frame cache under numbered names.
 * Bands also go into the host's list, through which they are started and stopped later.
 */
#include "game/promo/NkpromoKivo2dxtools.h"

#include <algorithm>
#include <memory>

#include "game/promo/Nkpromoclientx.h"
#include "game/promo/Telopx.h"
#include "game/util/Nkrandom.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/SpriteFrame.h"

using namespace kivo;

namespace {

// Names of the sprite frames made from button pictures: "autobutton_off_1", "autobutton_on_1"…
unsigned offcounter = 0;
// Counted apart from the off pictures, and only for real textures, so the numbers may differ
// within a button: if the second of three lacks its on picture, the third gets off_3 and on_2.
unsigned oncounter = 0;
// Goes up once per matching screen, not per prepared node, and again when the same screen is built
// anew.
unsigned shownscreens = 0;

// The texture as a whole-picture sprite frame in the shared cache, under prefix + n; "" for no
// texture (the button is then blank).
std::string framefor(Texture2D* texture, const std::string& prefix, unsigned& counter) {
    if (!texture) return "";
    // The number is never reset, so a new frame cannot take the name of one that an earlier button
    // uses.
    std::string name = prefix + std::to_string(++counter);
    RefPtr<SpriteFrame> frame = SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
    return name;
}

}  // namespace

unsigned NkpromoKivo2dxtools::screensshown() { return shownscreens; }

// The empty result makes prepareAsScreen ask again, while a node without children ends its asking.
// The first call may itself create the client and so send its request.
RefPtr<Node> NkpromoKivo2dxtools::prepareScreen(Nkpromo* host, const std::string& screenname,
                                                std::vector<RefPtr<Telopx>>& telops, const Size& size) {
    Nkpromoclientx* client = Nkpromoclientx::sharedInstance();
    if (!client || !client->isloaded()) return {};
    RefPtr<Node> node = Node::create();
    // Named, so a layout check can tell the promotion's items from the scene's own.
    node->setName(kScreennodename);
    node->setContentSize(size);
    node->setAnchorPoint(Vec2::ZERO);
    node->setPosition(Vec2::ZERO);
    // Items are added screen by screen, so all four kinds of one screen come before the first item
    // of the next.
    for (const Nkpromoscreenx& screen : client->syncGetStuffForScreen(screenname)) {
        processScreen(screen, host, node, telops, size);
    }
    return node;
}

void NkpromoKivo2dxtools::processScreen(const Nkpromoscreenx& screen, Nkpromo* host, Node* node,
                                        std::vector<RefPtr<Telopx>>& telops, const Size& size) {
    ++shownscreens;
    for (const Nkpromocyclebuttonx& cycle : screen.cyclebuttons) {
        // The callback shares this list and so keeps it alive after the call. Its pointers are
        // plain because a reference to the first button would be held by that button's own action.
        auto frames = std::make_shared<std::vector<Node*>>();
        std::vector<RefPtr<Nkbuttonforkivo>> buttons;
        for (const Nkpromobuttonx& record : cycle.buttons) {
            RefPtr<Nkbuttonforkivo> button = buttonForNkpromobuttonx(record, size);
            // Replaces the name the builder gave, so all buttons of a cycle answer to the cycle's
            // name.
            button->setName(cycle.name());
            button->setVisible(false);
            buttons.push_back(button);
            frames->push_back(button.get());
        }
        // Added first: adding sets a child's tag, and the cycle keeps its place in the tag.
        for (const auto& button : buttons) node->addChild(button);
        if (!buttons.empty()) {
            Nkbuttonforkivo* first = buttons.front();
            first->setVisible(true);
            // The first keeps the others (not itself, which would never let it go).
            for (std::size_t i = 1; i < buttons.size(); ++i) first->keep(buttons[i]);
            first->setTag(0);
            auto advance = [first, frames] {
                // The tag is open to other code, so it is clamped to a valid index: with three
                // buttons a tag of 7 counts as 2, and the next is 0.
                auto shown =
                    static_cast<std::size_t>(std::clamp(first->getTag(), 0, static_cast<int>(frames->size()) - 1));
                // Three buttons go 0, 1, 2, 0. With a single button both indexes are 0, so hiding
                // must come before showing or the button would stay hidden.
                std::size_t next = shown + 1 < frames->size() ? shown + 1 : 0;
                (*frames)[shown]->setVisible(false);
                (*frames)[next]->setVisible(true);
                first->setTag(static_cast<int>(next));
            };
            // Runs on the first button even while that one is hidden, since the cycle's place and
            // the references to the other buttons are kept there.
            first->runAction(
                RepeatForever::create(Sequence::create(DelayTime::create(cycle.frametime), CallFunc::create(advance))));
        }
    }
    for (const Nkpromobuttonx& record : screen.buttons) node->addChild(buttonForNkpromobuttonx(record, size));
    for (const Nkpromoimagex& image : screen.images) node->addChild(spriteForNkpromoimagex(image, size));
    for (const Nkpromotelopx& record : screen.telops) {
        // A record that yields no band is skipped, which keeps nulls out of the list that
        // starttelops and stoptelops walk unchecked.
        if (RefPtr<Telopx> telop = telopForNkpromotelopx(record, size)) {
            node->addChild(telop);
            telops.push_back(telop);
        }
    }
    for (const auto& [slot, set] : screen.adratios) host->applySet(slot, set);
}

RefPtr<Nkbuttonforkivo> NkpromoKivo2dxtools::buttonForNkpromobuttonx(const Nkpromobuttonx& record, const Size& size) {
    std::string off = framefor(record.off, "autobutton_off_", offcounter);
    std::string on = framefor(record.on, "autobutton_on_", oncounter);
    // The names are looked up in the sprite frame cache, so both framefor calls must come first.
    // The off picture also serves the disabled state.
    RefPtr<Nkbuttonforkivo> button = Nkbuttonforkivo::create(off, on, off, Button::TextureResType::PLIST);
    // Copied for the listener, because the record belongs to a temporary copy of the screen that
    // is gone before a click.
    Nkpromonewtargetx target = record.target;
    button->addClickEventListener([target](Ref*) { target.open(); });
    // Drawn over the scene, but never in the way of its own controls (see the header).
    button->setTouchesBehindSceneGraph(true);
    applySharedStuffToItem(button, size, record.positioning);
    button->setName(record.name());
    return button;
}

// A picture without a texture still becomes a placed, empty sprite. A blinking one starts visible
// and repeats every second, half of it shown and half hidden.
RefPtr<Sprite> NkpromoKivo2dxtools::spriteForNkpromoimagex(const Nkpromoimagex& image, const Size& size) {
    RefPtr<Sprite> sprite = image.texture ? Sprite::createWithTexture(image.texture) : Sprite::create();
    applySharedStuffToItem(sprite, size, image.positioning);
    if (image.blink) {
        sprite->runAction(RepeatForever::create(
            Sequence::create(Show::create(), DelayTime::create(0.5f), Hide::create(), DelayTime::create(0.5f))));
    }
    return sprite;
}

RefPtr<Telopx> NkpromoKivo2dxtools::telopForNkpromotelopx(const Nkpromotelopx& record, const Size& size) {
    std::vector<Nkpromotextoftelopx> texts = record.texts;
    if (record.random) {
        for (std::size_t i = 1; i < texts.size(); ++i) {
            // The range includes i itself, so a text may stay where it is. Three texts give 2 x 3
            // = 6 equally likely draws, one for each possible order.
            std::uniform_int_distribution<std::size_t> pick(0, i);
            std::swap(texts[i], texts[pick(Nkrandom::randomengine())]);
        }
    }
    RefPtr<Telopx> telop =
        Telopx::createWithDetails(texts, Size(size.width, static_cast<float>(record.h)), record.bgcolor.tobytes());
    if (telop) applySharedStuffToItem(telop, size, record.positioning);
    return telop;
}

// Offsets are added to the chosen point, so negative values lead inwards from the top and right
// edges. In an area of 320 x 480, (10, -50) from the top left gives (10, 430), and (-10, 20) from
// the bottom right gives (310, 20). An unlisted relation leaves the node's position unchanged.
void NkpromoKivo2dxtools::applySharedStuffToItem(Node* node, const Size& size, const Nkpromopositioningx& positioning) {
    const auto x = static_cast<float>(positioning.x);
    const auto y = static_cast<float>(positioning.y);
    const float w = size.width, h = size.height;
    switch (positioning.relation) {
        case Nkrelationx::Nkrelationx_bottomleft: node->setPosition(x, y); break;
        case Nkrelationx::Nkrelationx_topleft: node->setPosition(x, h + y); break;
        case Nkrelationx::Nkrelationx_centre: node->setPosition(w / 2 + x, h / 2 + y); break;
        case Nkrelationx::Nkrelationx_bottomright: node->setPosition(w + x, y); break;
        case Nkrelationx::Nkrelationx_topright: node->setPosition(w + x, h + y); break;
        default: break;
    }
}
