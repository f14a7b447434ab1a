// ActionManager: steps every running action once a frame (before any per-frame update).
//
// While a node has actions here, the manager holds a reference to it: a running action keeps its
// target alive, and lets go when the last action of the node is done or removed. Actions of one
// node run in the order they were added; actions added during a frame start stepping in the
// next one. Removing actions from inside an action's callback is safe. A removed action is
// stopped (it forgets its target) and may be run again.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "kivo/base/Ref.h"

namespace kivo {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target. A target already known keeps its paused state; a new one
    // takes `paused`. An action that is already running somewhere is not added.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Element;

    Element* find(const Node* target) const;
    void removeAt(Element& element, size_t index);
    static void forget(Action* action);
    RefPtr<Node> dropIfEmpty(Element& element);
    void compact();

    std::vector<std::unique_ptr<Element>> _elements;
    std::unordered_map<const Node*, Element*> _byTarget;
    bool _updating = false;
    bool _needsCompaction = false;
};

}  // namespace kivo
