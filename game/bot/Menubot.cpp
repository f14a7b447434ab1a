/*
 * Answers alerts, buys candies and leaves the result scene, one tap at a time with a pause of
 * counted frames before each. The three public methods share one counter, which goes up on a call
 * that finds something to act on and returns to zero when the pause is over. While their popup is
 * open, answeralert and buycandies return true even if they only waited, whereas leaveresult
 * returns true just for the call that taps.
 */
#include "game/bot/Menubot.h"

#include <string>
#include <vector>

#include "game/frame/Masterscene.h"
#include "game/profile/Engine.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/session/Tinksession.h"
#include "game/shop/Candypurchase.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/core/Director.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

constexpr int kFinger = 9;

void tapnode(Node* node) {
    Vec2 point = node->convertToWorldSpace(Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
    Director* director = Director::getInstance();
    director->injectTouchBegan(kFinger, point);
    director->injectTouchEnded(kFinger, point);
}

void collectbuttons(Node* node, std::vector<Button*>& buttons) {
    if (auto* button = dynamic_cast<Button*>(node)) buttons.push_back(button);
    for (const RefPtr<Node>& child : node->getChildren()) collectbuttons(child, buttons);
}

// True for the alert's ok button, false for its cancel button.
bool wantsok(const Nkalert& alert) {
    // Extended time is accepted when the bot may buy candies or the profile already holds the
    // price; otherwise it is declined.
    if (alert.title() == "延長戦") {
        return Appconfig::shared().botbuyscandies || Engine::sharedInstance()->user()->getProperty(
                                                         Userproperty::candies) >= Tinksession::priceofextendedtime();
    }
    if (alert.title() == "シェアしますか？") return false;
    // "取り消し" is the ok button of the go-to-title question: the bot plays on.
    return true;
}

}  // namespace

bool Menubot::answeralert(Masterscene* scene) {
    Nkalertpopup* popup = scene->alertpopup();
    if (!popup || !popup->isVisible()) return false;
    // With readingframes at 3, two calls would only wait and the third would act.
    if (++_waited < readingframes) return true;
    _waited = 0;
    const Nkalert& alert = popup->currentalert();
    std::vector<Button*> buttons;
    collectbuttons(popup->container(), buttons);
    if (buttons.empty()) return true;
    // The buttons are laid out ok first, unless the alert flips them.
    bool ok = wantsok(alert) || buttons.size() == 1;
    // Ok is the front button unless the alert is flipped; cancel is at the other end.
    bool first = ok != alert.flipokandcancel();
    tapnode(first ? buttons.front() : buttons.back());
    return true;
}

namespace {

Candypurchase* showncandypopup(Node* node) {
    // Checked before descending, so a popup under a hidden parent is not found even if its own
    // flag says visible.
    if (!node->isVisible()) return nullptr;
    if (auto* popup = dynamic_cast<Candypurchase*>(node)) return popup;
    for (const RefPtr<Node>& child : node->getChildren()) {
        if (Candypurchase* popup = showncandypopup(child.get())) return popup;
    }
    return nullptr;
}

Node* descendantnamed(Node* node, const std::string& name) {
    if (node->getName() == name) return node;
    for (const RefPtr<Node>& child : node->getChildren()) {
        if (Node* found = descendantnamed(child.get(), name)) return found;
    }
    return nullptr;
}

}  // namespace

bool Menubot::buycandies(Masterscene* scene) {
    // Starts from the scene's parent when it has one, so a popup that stands beside the scene in
    // the tree is found too.
    Node* root = scene->getParent() ? scene->getParent() : scene;
    Candypurchase* popup = Appconfig::shared().botbuyscandies ? showncandypopup(root) : nullptr;
    if (!popup) {
        // Forgotten once no popup is found, so the next one to open starts with a buy again.
        _bought = false;
        return false;
    }
    if (++_waited < readingframes) return true;
    _waited = 0;
    // The first tap on an open popup buys the first product and the next one, a full pause later,
    // closes it.
    Node* button = descendantnamed(popup, _bought ? "close" : Candypurchase::productids().front());
    if (button) tapnode(button);
    _bought = true;
    return true;
}

bool Menubot::leaveresult(SceneResultofgame* result, bool again) {
    if (result->istransitioning()) return false;
    // Printed: the swipe hint blinks once the receipt has come out.
    if (!result->swipehint()->getActionByTag(Nkkivohelper::tagblink())) return false;
    if (++_waited < readingframes) return false;
    _waited = 0;
    // Retry is taken only if asked for and its button is visible; otherwise the bot goes to the
    // title.
    Button* way = again && result->retrybutton()->isVisible() ? result->retrybutton() : result->titlebutton();
    tapnode(way);
    return true;
}
