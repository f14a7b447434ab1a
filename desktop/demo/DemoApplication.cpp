#include "desktop/demo/DemoApplication.h"

#include "desktop/demo/DemoScene.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/scene/Scene.h"

namespace tinktink::demo {

bool DemoApplication::applicationDidFinishLaunching(desktop::HostContext& host, std::string* error) {
    kivo::Director* director = kivo::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    // The game's rule: 320 dpi and more is a "2x" device with a 320 x 568 design area.
    float scale = host.dpi >= 320 ? 2.0f : 1.0f;
    kivo::FileUtils::getInstance()->setSearchResolutionsOrder({scale >= 2 ? "2x" : "1x"});
    director->setContentScaleFactor(scale);
    director->setDesignResolutionSize(640 / scale, 1136 / scale, kivo::ResolutionPolicy::EXACT_FIT);

    std::string name = host.scene.empty() ? "demo" : host.scene;
    kivo::RefPtr<kivo::Scene> scene = createSceneByName(name, host.seed.value_or(1));
    if (!scene) {
        std::string known;
        for (const std::string& n : demoSceneNames()) known += (known.empty() ? "" : ", ") + n;
        *error = "unknown scene '" + name + "' (known: " + known + ")";
        return false;
    }
    director->runWithScene(scene);
    if (host.noteScene) host.noteScene(name);
    return true;
}

void DemoApplication::applicationDidEnterBackground() { kivo::Director::getInstance()->stopAnimation(); }

void DemoApplication::applicationWillEnterForeground() { kivo::Director::getInstance()->startAnimation(); }

void DemoApplication::applicationScreenSizeChanged(int, int) {}

std::string DemoApplication::version() const { return TINKTINK_VERSION; }

}  // namespace tinktink::demo
