#include "game/collection/Character.h"

#include <string>
#include <vector>

#include "kivo/action/ActionInterval.h"
#include "kivo/action/Animation.h"
#include "kivo/render/SpriteFrameCache.h"

using namespace kivo;

namespace {

// Tags the running animation, so a state change stops only that.
constexpr int kAnimationtag = 1;

RefPtr<SpriteFrame> frame(const std::string& name) {
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

RefPtr<Action> looping(const std::vector<RefPtr<SpriteFrame>>& frames, float seconds) {
    std::vector<RefPtr<SpriteFrame>> present;
    for (const RefPtr<SpriteFrame>& each : frames)
        if (each) present.push_back(each);
    if (present.empty()) return nullptr;
    return RepeatForever::create(Animate::create(Animation::createWithSpriteFrames(present, seconds)));
}

}  // namespace

RefPtr<Character> Character::create() {
    RefPtr<Character> character(new Character());
    character->init();
    return character;
}

bool Character::init() {
    RefPtr<SpriteFrame> stop1 = frame("stamprally1_char_stop_1.png");
    if (stop1) setSpriteFrame(stop1);
    // Mostly still, with a blink now and then.
    _animations[static_cast<int>(Charstate::stop)] =
        looping({stop1, stop1, stop1, stop1, stop1, frame("stamprally1_char_stop_2.png")}, 0.35f);
    std::vector<RefPtr<SpriteFrame>> steps;
    for (int n = 1; n <= 10; ++n)
        steps.push_back(frame("stamprally1_char_newwalksmaller-" + std::to_string(n) + ".png"));
    _animations[static_cast<int>(Charstate::walk)] = looping(steps, 0.1f);
    return true;
}

void Character::goState(Charstate state) {
    stopActionByTag(kAnimationtag);
    // A finished action cannot be restarted by the manager, so each start runs a fresh copy.
    if (!_animations[static_cast<int>(state)]) return;
    RefPtr<Action> copy = _animations[static_cast<int>(state)]->clone();
    copy->setTag(kAnimationtag);
    runAction(copy);
}
