#include "kivo/action/ActionManager.h"

#include <algorithm>

#include "kivo/action/Action.h"
#include "kivo/scene/Node.h"

namespace kivo {

struct ActionManager::Element {
    RefPtr<Node> target;
    // Null slots are actions removed during a frame, swept afterwards.
    std::vector<RefPtr<Action>> actions;
    size_t liveActions = 0;
    bool paused = false;
    bool dead = false;
};

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target || action->getOriginalTarget()) return;
    Element* element = find(target);
    if (!element) {
        auto created = std::make_unique<Element>();
        created->target = target;
        created->paused = paused;
        element = created.get();
        _byTarget[target] = element;
        _elements.push_back(std::move(created));
    }
    element->actions.emplace_back(action);
    ++element->liveActions;
    action->startWithTarget(target);
}

void ActionManager::removeAt(Element& element, size_t index) {
    // Released in reverse order: the action first (its destruction may release captured
    // nodes), the target last, after the stopped action no longer looks at it.
    RefPtr<Node> target;
    RefPtr<Action> action = std::move(element.actions[index]);
    --element.liveActions;
    if (_updating) {
        _needsCompaction = true;
    } else {
        element.actions.erase(element.actions.begin() + long(index));
    }
    target = dropIfEmpty(element);
    forget(action);
}

void ActionManager::forget(Action* action) {
    // A removed action forgets its target, so that it may run again elsewhere and so that a
    // composite stopped from one of its own callbacks goes no further.
    if (action && (action->getTarget() || action->getOriginalTarget())) action->stop();
}

RefPtr<Node> ActionManager::dropIfEmpty(Element& element) {
    if (element.liveActions > 0 || element.dead) return nullptr;
    element.dead = true;
    _byTarget.erase(element.target.get());
    _needsCompaction = true;
    // Outside a frame the caller lets the node go (it may die then); the empty element is swept
    // at the next frame. Inside a frame the sweep at its end lets go.
    if (_updating) return nullptr;
    return std::move(element.target);
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->getOriginalTarget()) return;
    Element* element = find(action->getOriginalTarget());
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i)
        if (element->actions[i] == action) return removeAt(*element, i);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i)
        if (element->actions[i] && element->actions[i]->getTag() == tag) return removeAt(*element, i);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    // Taken out first and released at the end, after the element is consistent again.
    RefPtr<Node> keep;
    std::vector<RefPtr<Action>> removed;
    for (auto& action : element->actions) {
        if (action && action->getTag() == tag) {
            removed.push_back(std::move(action));
            --element->liveActions;
        }
    }
    if (removed.empty()) return;
    if (!_updating) std::erase_if(element->actions, [](const RefPtr<Action>& a) { return !a; });
    _needsCompaction = true;
    keep = dropIfEmpty(*element);
    for (auto& action : removed) forget(action);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    RefPtr<Node> keep;
    std::vector<RefPtr<Action>> removed;
    for (auto& action : element->actions)
        if (action) removed.push_back(std::move(action));
    element->liveActions = 0;
    if (!_updating) element->actions.clear();
    _needsCompaction = true;
    keep = dropIfEmpty(*element);
    for (auto& action : removed) forget(action);
}

void ActionManager::removeAllActions() {
    // Released only after the tables are consistent: an action may hold the last handle of a
    // node whose destructor calls back in here.
    std::vector<RefPtr<Action>> removed;
    for (auto& element : _elements) {
        if (!element) continue;
        for (auto& action : element->actions)
            if (action) removed.push_back(std::move(action));
        element->liveActions = 0;
        element->dead = true;
    }
    _byTarget.clear();
    _needsCompaction = true;
    // Stopped while their targets are certainly alive, then the targets go.
    for (auto& action : removed) forget(action);
    if (!_updating) compact();
    removed.clear();
    // Whatever the releases above started anew goes too.
    if (!_updating && !_elements.empty()) removeAllActions();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* element = find(target);
    if (!element) return nullptr;
    for (auto& action : element->actions)
        if (action && action->getTag() == tag) return action;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* element = find(target);
    return element ? element->liveActions : 0;
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t count = 0;
    for (auto& [target, element] : _byTarget) count += element->liveActions;
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* element = find(target);
    return element && element->paused;
}

void ActionManager::compact() {
    std::vector<std::unique_ptr<Element>> dead;
    std::vector<RefPtr<Action>> done;
    while (_needsCompaction) {
        _needsCompaction = false;
        for (auto& element : _elements) {
            if (element->dead) {
                dead.push_back(std::move(element));
                continue;
            }
            std::erase_if(element->actions, [](const RefPtr<Action>& a) { return !a; });
        }
        std::erase_if(_elements, [](const auto& e) { return !e; });
        // Destroying targets and actions may remove more (nodes stop their own actions).
        dead.clear();
    }
}

void ActionManager::update(float dt) {
    if (_updating) return;
    if (_needsCompaction) compact();
    _updating = true;
    size_t elementCount = _elements.size();
    for (size_t e = 0; e < elementCount; ++e) {
        Element* element = _elements[e].get();
        if (!element || element->dead || element->paused) continue;
        // The target lives through the frame even if an action removes it from the tree.
        RefPtr<Node> target = element->target;
        size_t actionCount = element->actions.size();
        for (size_t i = 0; i < actionCount && !element->dead && !element->paused; ++i) {
            RefPtr<Action> action = element->actions[i];
            if (!action) continue;
            action->step(dt);
            // The step may have removed it (stopAllActions from a callback, RemoveSelf).
            if (element->dead || element->actions[i] != action) continue;
            if (action->isDone()) {
                action->stop();
                if (!element->dead && element->actions[i] == action) removeAt(*element, i);
            }
        }
    }
    _updating = false;
    if (_needsCompaction) compact();
}

}  // namespace kivo
