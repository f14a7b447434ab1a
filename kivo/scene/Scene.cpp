/*
 * Sizes a new scene once, from the Director's window size at construction; nothing here follows
 * later changes.
 */
#include "kivo/scene/Scene.h"

#include "kivo/core/Director.h"

namespace kivo {

RefPtr<Scene> Scene::create() { return RefPtr<Scene>(new Scene()); }

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
}

}  // namespace kivo
