/*
 * Starts the demo: sets up the Director, builds the requested scene and runs it. The density and
 * design size are set before the scene is built, because the scene code reads both from the
 * Director to draw its sheets and place its nodes. The remaining methods pass on to the Director
 * or the demo scene list, or do nothing.
 */
#include "desktop/demo/DemoApplication.h"

#include "desktop/demo/DemoScene.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/scene/Scene.h"

namespace tinktink::demo {

bool DemoApplication::applicationDidFinishLaunching(desktop::HostContext& host, std::string* error) {
    kivo::Director* director = kivo::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    // The game's rule: 320 dpi and more is a "2x" device; the design area is 320 x 568 points at
    // both densities.
    float scale = host.dpi >= 320 ? 2.0f : 1.0f;
    kivo::FileUtils::getInstance()->setSearchResolutionsOrder({scale >= 2 ? "2x" : "1x"});
    director->setContentScaleFactor(scale);
    director->setDesignResolutionSize(320, 568, kivo::ResolutionPolicy::EXACT_FIT);

    std::string name = host.scene.empty() ? "demo" : host.scene;
    // Without a seed the fixed 1 is used, so random placement repeats from run to run.
    kivo::RefPtr<kivo::Scene> scene = createSceneByName(name, host.seed.value_or(1));
    // The host has checked the name against sceneNames().
    if (!scene) {
        *error = "scene '" + name + "' could not be built";
        return false;
    }
    director->runWithScene(scene);
    // The callback may be unset, and a scene that could not be built is not noted.
    if (host.noteScene) host.noteScene(name);
    return true;
}

void DemoApplication::applicationDidEnterBackground() { kivo::Director::getInstance()->stopAnimation(); }

void DemoApplication::applicationWillEnterForeground() { kivo::Director::getInstance()->startAnimation(); }

void DemoApplication::applicationScreenSizeChanged(int, int) {}

std::string DemoApplication::version() const { return TINKTINK_VERSION; }

std::vector<std::string> DemoApplication::sceneNames() const { return demoSceneNames(); }

}  // namespace tinktink::demo
