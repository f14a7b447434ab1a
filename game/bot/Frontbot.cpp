/*
 * Each step runs the same gate before its own work: waiting, then answeralert, then shop. The
 * first to return true ends the call, so a popup is dealt with before the scene under it is
 * tapped. The screen is read by searching the node tree by name or type, and input goes back
 * through the director as a touch on a node's centre. Both steps share the idle time, which
 * waiting adds to and tap sets to zero, while the choice of items is remembered until elsewhere is
 * called.
 */
#include "game/bot/Frontbot.h"

#include <cctype>
#include <functional>
#include <vector>

#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneTitle.h"
#include "game/shop/Candypurchase.h"
#include "kivo/core/Director.h"
#include "kivo/scene/Label.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

// A person's pace between taps, in seconds.
constexpr float kTapinterval = 0.5f;
constexpr int kFinger = 2;
// Items picked per play at most.
constexpr int kItemsperplay = 2;

// Visits a node before its children and the children in their stored order; the first match in
// findnamed and the front and back button in answeralert depend on that order.
void collect(Node* node, const std::function<void(Node*)>& visit) {
    visit(node);
    for (const RefPtr<Node>& child : node->getChildren()) collect(child, visit);
}

Node* findnamed(Node* root, const std::string& name) {
    Node* found = nullptr;
    collect(root, [&](Node* node) {
        if (!found && node->getName() == name) found = node;
    });
    return found;
}

// A node's own flag is not enough, since a hidden ancestor hides it too, so the whole parent chain
// must be visible. Null counts as not on screen.
bool onscreen(Node* node) {
    if (!node) return false;
    for (; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// A missing node and a node that is no Label both give an empty text, which shownnumber reads as
// 0.
std::string labeltext(Node* root, const std::string& name) {
    auto* label = dynamic_cast<Label*>(findnamed(root, name));
    return label ? label->getString() : "";
}

// Questions a player who wants to play answers with yes.
bool yesbringsaplay(const std::string& title) {
    return title == "ライフ不足" || title == "キャンディ不足" || title == "ライフに交換";
}

}  // namespace

// Digits are joined across whatever stands between them, so "3/5" would read as 35, and a minus
// sign is dropped.
long long Frontbot::shownnumber(const std::string& text) {
    long long number = 0;
    bool any = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number = number * 10 + (c - '0');
            any = true;
        }
    }
    return any ? number : 0;
}

void Frontbot::tap(Node* node) {
    Vec2 point = node->convertToWorldSpace(Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
    Director* director = Director::getInstance();
    director->injectTouchBegan(kFinger, point);
    director->injectTouchEnded(kFinger, point);
    _idle = 0;
}

bool Frontbot::waiting(Masterscene* scene, float dt) {
    // Added before the test, so the pause also runs down during a scene change. With dt at 1/60 a
    // tap is followed by about 30 frames of waiting.
    _idle += dt;
    return scene->istransitioning() || Director::getInstance()->isInTransition() || _idle < kTapinterval;
}

bool Frontbot::answeralert(Masterscene* scene) {
    Nkalertpopup* popup = scene->alertpopup();
    if (!popup->isVisible()) return false;
    std::vector<Button*> buttons;
    collect(popup->container(), [&buttons](Node* node) {
        if (auto* button = dynamic_cast<Button*>(node)) buttons.push_back(button);
    });
    if (buttons.empty()) return false;
    const Nkalert& alert = popup->currentalert();
    bool yes = alert.cancel().empty() || yesbringsaplay(alert.title());
    // The buttons stand ok first, unless the alert flips them.
    bool first = yes != alert.flipokandcancel();
    tap(first ? buttons.front() : buttons.back());
    return true;
}

bool Frontbot::shop(Masterscene* scene) {
    Purchasepopupbase* lives = scene->purchasepopup(Masterscene::Popuptype::life);
    Purchasepopupbase* store = scene->purchasepopup(Masterscene::Popuptype::candy);
    Purchasepopupbase* coins = scene->purchasepopup(Masterscene::Popuptype::coin);
    for (Purchasepopupbase* popup : {lives, store, coins}) {
        if (!popup || !popup->isVisible()) continue;
        long long candies = shownnumber(labeltext(popup, "candies"));
        long long paid = shownnumber(labeltext(popup, "livespaid"));
        long long free = shownnumber(labeltext(popup, "livesfree"));
        if (popup == lives && paid + free == 0 && candies >= 1) {
            tap(findnamed(popup, "exchange1"));
        } else if (popup == store && candies == 0) {
            // Wait for the store's answer before buying again.
            if (_idle > 4 * kTapinterval) tap(findnamed(popup, Candypurchase::productids().front()));
            // True even when nothing was tapped, so the step does not go on to the start button
            // under the open popup. A buy needs more than 2 seconds (4 times 0.5) since the last
            // tap.
            return true;
        } else {
            tap(findnamed(popup, "close"));
        }
        return true;
    }
    return false;
}

void Frontbot::steptitle(SceneTitle* title, float dt) {
    if (waiting(title, dt) || answeralert(title) || shop(title)) return;
    Node* start = findnamed(title, "start");
    if (onscreen(start)) tap(start);
}

void Frontbot::stepprepare(ScenePrepare* prepare, float dt) {
    if (waiting(prepare, dt) || answeralert(prepare) || shop(prepare)) return;
    if (!_chosen) {
        // Set before picking, so the items are gone through once per visit even when none is
        // affordable; later calls go to the start button.
        _chosen = true;
        long long coins = shownnumber(labeltext(prepare, "coins"));
        int picked = 0;
        // Items stand in offer order, left to right.
        std::vector<Node*> items;
        collect(prepare, [&items](Node* node) {
            if (node->getName().rfind("item", 0) == 0 && node->getName() != "itemdescription") items.push_back(node);
        });
        std::sort(items.begin(), items.end(), [](Node* a, Node* b) { return a->getPositionX() < b->getPositionX(); });
        for (Node* item : items) {
            long long cost = 0;
            // Each label overwrites the cost, so the last label under the item decides it.
            collect(item, [&cost](Node* node) {
                if (auto* label = dynamic_cast<Label*>(node)) cost = Frontbot::shownnumber(label->getString());
            });
            Node* button = findnamed(item, "button");
            // Skips instead of stopping, so a cheaper item further right can still be taken: with
            // 1000 coins and costs 400, 700 and 500, the first and third are picked and 100 coins
            // remain.
            if (!button || picked >= kItemsperplay || cost > coins) continue;
            // Several taps in one frame: a quick player, and the bot's pause comes after.
            tap(button);
            coins -= cost;
            ++picked;
        }
        return;
    }
    Node* start = findnamed(prepare, "start");
    if (onscreen(start)) tap(start);
}
