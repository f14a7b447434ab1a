/*
 * Builds the visible content of a message box and passes the button press back to whoever waits
 * for it. One transparent container lives as long as the popup; each show empties it, makes new
 * blocks from the alert's non-empty texts, stacks them and centres the result. The alert is stored
 * in _current, and the buttons carry only a true/false flag, so a press is answered with whatever
 * alert is stored at that moment. A release plays a sound, then tells the listeners, then runs the
 * alert's callback.
 */
#include "game/frame/Nkalertpopup.h"

#include <algorithm>
#include <map>
#include <vector>

#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

// The game's text colour.
constexpr Color4B kTextcolour(71, 21, 130, 255);

// Returned by reference, so the setter and show() work on the same slot; as a function-local
// static it is constructed on the first call.
std::function<void(const Nkalert&)>& showobserver() {
    static std::function<void(const Nkalert&)> observer;
    return observer;
}

// Gives null when the label cannot be created, so callers must test the result. Longer text wraps
// at `width` and makes the label taller, which is why the message block measures it before tiling.
RefPtr<Label> alertlabel(const std::string& text, float width) {
    RefPtr<Label> label = Label::createWithTTF(text, Nkalertpopup::kFont, Nkalertpopup::kFontsize);
    if (!label) return nullptr;
    label->setTextColor(kTextcolour);
    label->setHorizontalAlignment(TextHAlignment::CENTER);
    label->setMaxLineWidth(width);
    return label;
}

}  // namespace

Nkalertpopup::Nkalertpopup(const Size& size) : Popuplayer(128, size) {
    // The sheet must be loaded before show() asks for its frames by name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/alert/alert.plist");
    // show() takes three quarters of this width for its labels: 313 * 0.75 = 234.75.
    _container = LayerColor::create(Color4B(0, 0, 0, 0), 313, 100);
    _container->setIgnoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addChild(_container);
    Nkkivohelper::centerinparent(_container);
}

RefPtr<Nkalertpopup> Nkalertpopup::createWithSize(const Size& size) {
    return RefPtr<Nkalertpopup>(new Nkalertpopup(size));
}

// The label must match a key exactly. Both results live in static storage, so the returned
// reference stays valid after the call.
const std::string& Nkalertpopup::imageforbuttonlabel(const std::string& label) {
    static const std::map<std::string, std::string> table = {
        {"はい", "alert_button_01_01_off.png"},           {"いいえ", "alert_button_01_02_off.png"},
        {"購入する", "alert_button_02_01_off.png"},       {"購入しない", "alert_button_02_02_off.png"},
        {"交換する", "alert_button_03_01_off.png"},       {"交換しない", "alert_button_03_02_off.png"},
        {"回す", "alert_button_04_01_off.png"},           {"回さない", "alert_button_04_02_off.png"},
        {"シェアする", "alert_button_05_01_off.png"},     {"シェアしない", "alert_button_05_02_off.png"},
        {"書き込む", "alert_button_06_01_off.png"},       {"書き込まない", "alert_button_06_02_off.png"},
        {"確認", "alert_button_07_01_off.png"},           {"バージョンアップ", "alert_button_08_01_off.png"},
        {"リトライ", "alert_button_09_01_off.png"},       {"録画する", "alert_button_10_01_off.png"},
        {"録画しない", "alert_button_10_02_off.png"},     {"タイトルに戻る", "alert_button_11_01_off.png"},
        {"取り消し", "alert_button_11_02_off.png"},       {"再生/保存/シェア", "alert_button_12_01_off.png"},
        {"動画を見る", "alert_button_13_01_off.png"},     {"また今度", "alert_button_13_02_off.png"},
        {"すぐに見る", "alert_button_14_01_off.png"},     {"今は見ない", "alert_button_14_02_off.png"},
        {"大会に参加する", "alert_button_15_01_off.png"}, {"参加しない", "alert_button_15_02_off.png"},
    };
    static const std::string unknown = "?";
    auto found = table.find(label);
    return found == table.end() ? unknown : found->second;
}

// Replaces the previous observer; an empty function turns observing off, because show() tests it
// before the call.
void Nkalertpopup::setshowobserver(std::function<void(const Nkalert&)> observer) {
    showobserver() = std::move(observer);
}

void Nkalertpopup::show(const Nkalert& alert) {
    // The observer runs before anything is replaced, so currentalert() still gives the previous
    // alert while it is being told.
    if (showobserver()) showobserver()(alert);
    _container->removeAllChildren();
    float textwidth = _container->getContentSize().width * 0.75f;
    // Blocks are collected from top to bottom, and the references keep them alive until the
    // container takes them.
    std::vector<RefPtr<Node>> blocks;

    if (!alert.title().empty()) {
        RefPtr<Sprite> top = Sprite::createWithSpriteFrameName("alert_back_top.png");
        // Without the picture an empty sprite stands in, so the title still has a node to hang on.
        if (!top) top = Sprite::create();
        if (RefPtr<Label> title = alertlabel(alert.title(), textwidth)) {
            title->setPosition(top->getContentSize().width * 0.5f, 16);
            top->addChild(title);
        }
        blocks.push_back(top);
    }

    if (!alert.message().empty()) {
        RefPtr<Label> message = alertlabel(alert.message(), textwidth);
        // With no label the needed height is 0, so the loop adds no tile and the block stays 0 by
        // 0.
        float needed = message ? message->getContentSize().height : 0;
        RefPtr<LayerColor> frame = LayerColor::create(Color4B(0, 0, 0, 0), 0, 0);
        // For a label 50 high and tiles 20 high, `height` goes 0, 20, 40, 60: three tiles, and a
        // frame 60 high.
        float height = 0, width = 0;
        // Tiles from the bottom up until they cover the label; a tile of no height cannot.
        while (height < needed) {
            RefPtr<Sprite> tile = Sprite::createWithSpriteFrameName("alert_back_frame.png");
            if (!tile || tile->getContentSize().height <= 0) break;
            // With this anchor the position is the tile's lower left corner, so each tile starts
            // where the one below it ends.
            tile->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
            tile->setPosition(0, height);
            frame->addChild(tile);
            height += tile->getContentSize().height;
            width = tile->getContentSize().width;
        }
        // The frame needs its final size before the message is centred in it.
        frame->changeWidthAndHeight(width, height);
        frame->setIgnoreAnchorPointForPosition(false);
        frame->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        if (message) {
            frame->addChild(message);
            Nkkivohelper::centerinparent(message, Vec2(0, -3));
        }
        blocks.push_back(frame);
    }

    // From here on a button press is answered with this alert's callback.
    _current = alert;

    std::vector<RefPtr<Button>> buttons;
    // The click handler keeps `ok` by value, so a button's meaning does not depend on its place in
    // the row. It also keeps a plain `this`, so the popup must be alive when a button is clicked.
    auto addbutton = [&](const std::string& label, bool ok) {
        RefPtr<Button> button = Shrinkbutton::createShrinkbutton(imageforbuttonlabel(label));
        button->addClickEventListener([this, ok](Ref*) { buttonreleased(ok); });
        buttons.push_back(button);
    };
    if (!alert.ok().empty()) addbutton(alert.ok(), true);
    if (!alert.cancel().empty()) addbutton(alert.cancel(), false);
    // Ok was added first, so the flip turns ok, cancel into cancel, ok; a single button is
    // unaffected.
    if (alert.flipokandcancel()) std::reverse(buttons.begin(), buttons.end());

    // An alert with both labels empty gets no bottom block, and so nothing to press.
    if (!buttons.empty()) {
        RefPtr<Sprite> under = Sprite::createWithSpriteFrameName("alert_back_under.png");
        if (!under) under = Sprite::create();
        RefPtr<LayerColor> row = LayerColor::create(Color4B(0, 0, 0, 0), 0, 0);
        row->setIgnoreAnchorPointForPosition(false);
        row->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        for (const auto& button : buttons) row->addChild(button);
        // The row is measured from its children, so the buttons must be added first, and its size
        // must be settled before it is placed.
        Nkkivohelper::adjustheightofnodetohighestchild(row, 0);
        Nkkivohelper::adjustwidthofnodetoholdchildrencentered(row, 5);
        row->setPosition(under->getContentSize().width * 0.5f, under->getContentSize().height * 0.5f + 3);
        under->addChild(row);
        blocks.push_back(under);
    }

    for (const auto& block : blocks) _container->addChild(block);
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(_container, 0, true, 0, 0);
    // The stacking may have changed the container's height, so the centring done in the
    // constructor has to be repeated.
    Nkkivohelper::centerinparent(_container);
}

void Nkalertpopup::buttonreleased(bool ok) {
    // The alert may be replaced while its listeners hear of the press: keep its callback.
    Nkalert pressed = _current;
    if (ok) {
        Nksound::pon();
    } else {
        Nksound::cancel();
    }
    // A listener may add or remove listeners while it is told, which could invalidate an iterator
    // over the set. The copy keeps the walk valid, and the lookup skips those who have left; one
    // added meanwhile is not told of this press.
    std::vector<Protocol_nkalertpopup*> listeners(_listeners.begin(), _listeners.end());
    for (Protocol_nkalertpopup* listener : listeners) {
        if (_listeners.count(listener)) listener->closingnkalert();
    }
    // Calling an empty std::function throws, so an alert without a callback is let through here.
    if (pressed.lambda()) pressed.lambda()(ok);
}
