// Node: the scene-graph element every visible thing is made of.
//
// Sections: construction and the tree; geometry and transforms; colour and opacity; life cycle;
// schedules; actions; drawing hooks.
//
// A parent owns its children (RefPtr); `getParent()` is a plain back pointer. Positions are in
// the parent's points, the y axis points up, rotation is in degrees clockwise. Children are kept
// in drawing order: ascending local z, and in order of arrival among equal z.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kivo/base/Color.h"
#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

class Node : public Ref {
public:
    // Flags passed down `visit`: the transform of the parent changed since the last frame.
    static constexpr uint32_t FLAGS_TRANSFORM_DIRTY = 1u << 0;
    static constexpr int INVALID_TAG = -1;

    static RefPtr<Node> create();

    // ---- the tree ----
    // A node has one parent at a time; adding a child that already has one, or an ancestor of
    // this node, does nothing.
    void addChild(Node* child, int localZOrder = 0, int tag = INVALID_TAG);
    void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getParent() const { return _parent; }
    // Drawing order (see the file comment).
    const std::vector<RefPtr<Node>>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // `cleanup` stops the child's actions and schedules (recursively), as for a node that is
    // thrown away; pass false to move a node elsewhere with its actions intact.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    // Moves the child to its new place in the drawing order, as the newest arrival of that z.
    void reorderChild(Node* child, int localZOrder);
    void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return _localZOrder; }
    uint64_t getOrderOfArrival() const { return _orderOfArrival; }

    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    // The scene at the root of this node's tree, if the root is one.
    Scene* getScene() const;
    // The Director's services, for the usual `getEventDispatcher()->add...(listener, this)`.
    EventDispatcher* getEventDispatcher() const;
    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;

    // A slot for whatever the game wants to hang on a node; never owned.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    // ---- geometry ----
    void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    // Normalised (0,0 bottom-left, 1,1 top-right); plain nodes default to (0,0), sprites to the
    // middle.
    void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    // When set the position names the bottom-left corner whatever the anchor (scenes and layers);
    // rotation and scale still turn around the anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
    void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX);
    void setScaleY(float scaleY);
    // The x scale; meaningful when both are equal.
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    void setRotation(float degreesClockwise);
    float getRotation() const { return _rotation; }
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    // The content rectangle in the parent's coordinates (axis-aligned around a rotated node).
    Rect getBoundingBox() const;
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The AR variants measure from the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // ---- colour and opacity ----
    // The node's own values are "real"; what is drawn is "displayed": the real value times the
    // displayed value of the parent when the parent cascades (off by default).
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _realOpacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    void updateDisplayedOpacity(uint8_t parentOpacity);
    void updateDisplayedColor(const Color3B& parentColor);

    // ---- life cycle ----
    // A node is running from its (or an ancestor's) onEnter to its onExit. Overrides must call
    // the base: it marks the node running or not, resumes or pauses it and walks the children.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return _running; }
    // Stops actions and schedules of this node and its subtree; the node stays in the tree.
    void cleanup();

    // Pauses this node's schedules, actions and touch listeners (not its children's). A node
    // that leaves the tree is paused, and every onEnter resumes it.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // ---- schedules ----
    virtual void update(float dt);
    void scheduleUpdate();
    // Lower priority numbers run earlier in the frame.
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Calls `callback(secondsSinceLastCall)` every `interval` seconds (0 = every frame), under
    // `key`; scheduling an existing key replaces its interval.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, const std::string& key) {
        schedule(std::move(callback), 0, key);
    }
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // ---- actions ----
    // The action is started on this node and returned; it runs from the next frame on.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // ---- drawing ----
    // Skips invisible subtrees; otherwise visits children with z < 0, draws itself, then the
    // other children, each with its own node-to-world transform.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags);
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags);

protected:
    Node();
    ~Node() override;

    // Hook for nodes with vertex colours: displayed colour or opacity changed.
    virtual void updateColor() {}
    // Hook for nodes whose geometry follows the content size.
    virtual void contentSizeChanged() {}

    bool isTransitionFinished() const { return _transitionFinished; }

private:
    bool canAdopt(const Node* child) const;
    void insertChild(Node* child, int localZOrder);
    void detachChild(size_t index, bool cleanup);
    void markTransformDirty() {
        _transformDirty = true;
        _transformUpdated = true;
    }

    std::vector<RefPtr<Node>> _children;
    Node* _parent = nullptr;
    void* _userData = nullptr;
    std::string _name;

    Vec2 _position;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _scaleX = 1;
    float _scaleY = 1;
    float _rotation = 0;
    mutable AffineTransform _transform;
    uint64_t _orderOfArrival = 0;
    int _localZOrder = 0;
    int _tag = INVALID_TAG;

    Color3B _realColor;
    Color3B _displayedColor;
    uint8_t _realOpacity = 255;
    uint8_t _displayedOpacity = 255;
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;

    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _running = false;
    bool _paused = false;
    bool _transitionFinished = false;
    mutable bool _transformDirty = true;
    // Set when the transform changed, cleared once a visit has passed it on to the children.
    bool _transformUpdated = true;
};

}  // namespace kivo
