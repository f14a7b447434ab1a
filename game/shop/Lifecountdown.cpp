/*
 * Draws the time left until the next free life and keeps it current. The owner calls build once
 * and then update on every frame; update turns frame times into whole seconds and lets refresh run
 * at most once for each. The time shown is not counted down from those frames: refresh takes the
 * difference between the profile's due date and the current date afresh, so a slow or skipped
 * frame adds no drift.
 */
#include "game/shop/Lifecountdown.h"

#include <cmath>

#include "game/profile/Engine.h"
#include "game/profile/Nkourtime.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

void Lifecountdown::build(Node* parent, const std::string& clock, const Vec2& position, float labelscale,
                          const Size& size) {
    // One positive dimension is enough to choose the layer; only when neither is positive does the
    // group become a plain node.
    if (size.width > 0 || size.height > 0) {
        _group = LayerColor::create(Color4B(0, 0, 0, 0), size.width, size.height);
    } else {
        _group = Node::create();
    }
    _group->setName("lifecountdown");
    _group->setIgnoreAnchorPointForPosition(false);
    _group->setAnchorPoint(Vec2::ZERO);
    _group->setPosition(position);
    _group->setVisible(false);
    parent->addChild(_group);

    float x = 0;
    if (RefPtr<Sprite> heart = Sprite::createWithSpriteFrameName(clock)) {
        heart->setAnchorPoint(Vec2::ZERO);
        heart->setPosition(0, 0);
        _group->addChild(heart);
        // Without the picture x stays 0 and the label starts at the group's left edge.
        x = heart->getContentSize().width;
    }
    _label = Label::createWithBMFont("fonts/gamefontbig.fnt", "");
    _label->setAnchorPoint(Vec2::ZERO);
    _label->setScale(labelscale);
    _label->setPosition(x, 0);
    _group->addChild(_label);
}

std::string Lifecountdown::textforseconds(double seconds) {
    // Tested before the cast, which cuts toward zero: -0.5 would otherwise become 0 and read
    // "00:00". Minutes are not split into hours, so 3600 gives "60:00".
    if (seconds < 0) return "";
    long long whole = static_cast<long long>(seconds);
    int minutes = static_cast<int>(whole / 60);
    int rest = static_cast<int>(whole % 60);
    return Nkkivohelper::to_string_with_leading_characters(minutes, '0', 2) + ":" +
           Nkkivohelper::to_string_with_leading_characters(rest, '0', 2);
}

void Lifecountdown::update(float dt, bool active) {
    _accumulated += dt;
    long long second = static_cast<long long>(std::floor(_accumulated));
    // The stored second starts at -1, so the very first frame, in second 0, already draws. The
    // second is stored before `active` is looked at, so a countdown activated in mid-second first
    // draws when the next second begins.
    if (second == _lastsecond) return;
    _lastsecond = second;
    if (active) refresh();
}

void Lifecountdown::refresh() {
    if (!_group) return;
    Nkdate next = Engine::sharedInstance()->user()->nextfreelife();
    Nkdate now = Nkourtime::sharedInstance()->dateReal();
    if (!next.isvalid() || !now.isvalid()) {
        _group->setVisible(false);
        return;
    }
    std::string text = textforseconds(next.timeintervalsincedate(now));
    // The label is touched only when its text differs.
    if (_label->getString() != text) _label->setString(text);
    // Once the life is due the line goes empty; the group itself stays where it is.
    if (!text.empty()) _group->setVisible(true);
}
