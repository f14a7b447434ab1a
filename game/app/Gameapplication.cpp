#include "game/app/Gameapplication.h"

#include <cmath>

#include "game/app/Appconfig.h"
#include "game/app/Appsettings.h"
#include "game/frame/Nksound.h"
#include "game/profile/Engine.h"
#include "game/profile/Nkourtime.h"
#include "game/profile/Nksettings.h"
#include "game/profile/User.h"
#include "game/scenes/SceneVersioncheck.h"
#include "kivo/core/Director.h"
#include "kivo/io/Device.h"
#include "kivo/io/FileUtils.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

float Gameapplication::setupresolution() {
    bool retina = Device::getDPI() >= 320;
    float factor = retina ? 2.0f : 1.0f;
    // Every layout position is in points of the 320 x 480 picture, so the design size is the
    // same at both densities; the factor only picks the pictures' pixel density.
    Size design(320, 568);
    Appsettings::tallscreen = design.height > 480;
    FileUtils::getInstance()->setSearchResolutionsOrder({retina ? "2x" : "1x"});
    Director* director = Director::getInstance();
    director->setContentScaleFactor(factor);
    director->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::EXACT_FIT);
    return factor;
}

bool Gameapplication::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    setupresolution();
    director->runWithScene(SceneVersioncheck::createScene());

    Nksettings settings;
    settings.load();
    Nksound::setVolume(settings.getvolume());
    Nksound::setBgmvolume(settings.getbgmvolume());

    const Appconfig& config = Appconfig::shared();
    if (!config.stamprally2achievementids.empty()) {
        User::setstamprally2achievementidentifiers(config.stamprally2achievementids);
    }
    Engine* engine = Engine::sharedInstance();
    Nkourtime::sharedInstance()->refresh();
    engine->checkIfWeShouldReceiveTimelives();
    // The promotion client, the tournament kit and the inline ad spot start here once they
    // exist on this platform.
    _launched = true;
    return true;
}

void Gameapplication::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    Nkourtime::sharedInstance()->appdidbackground();
}

void Gameapplication::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    Nkourtime::sharedInstance()->appwillforeground();
}

void Gameapplication::applicationScreenSizeChanged(int width, int height) {
    Size frame = Director::getInstance()->getFrameSize();
    if (static_cast<int>(frame.width) == width && static_cast<int>(frame.height) == height) return;
    Director::getInstance()->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    if (_launched) setupresolution();
}
