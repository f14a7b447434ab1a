#include "game/app/Gameapplication.h"

#include <cmath>
#include <cstdio>

#include "game/app/Sceneregistry.h"
#include "game/frame/Masterscene.h"
#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/profile/Nkourtime.h"
#include "game/profile/Nksaves.h"
#include "game/profile/Nksettings.h"
#include "game/profile/User.h"
#include "game/promo/Nkpromoclientx.h"
#include "game/scenes/SceneVersioncheck.h"
#include "game/util/Appconfig.h"
#include "game/util/Appsettings.h"
#include "game/widget/Nksound.h"
#include "kivo/core/Director.h"
#include "kivo/io/Device.h"
#include "kivo/io/DocumentWriter.h"
#include "kivo/io/FileUtils.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

// The player hears once, on the scene in front, that progress is not being kept; false while
// there is no scene to say it on.
bool tellthatprogresscannotbesaved() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return false;
    for (const RefPtr<Node>& child : scene->getChildren()) {
        if (auto* masterscene = dynamic_cast<Masterscene*>(child.get())) {
            masterscene->alertWithTitleAndMessageAndOkAndLambda(
                "保存できません", "ゲームの進行状況を保存できません。端末の空き容量をご確認ください。", "確認", [] {});
            return true;
        }
    }
    return false;
}

// The player hears once that a damaged save was found and kept aside under another name.
bool tellthatadamagedsavewassetaside() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return false;
    for (const RefPtr<Node>& child : scene->getChildren()) {
        if (auto* masterscene = dynamic_cast<Masterscene*>(child.get())) {
            masterscene->alertWithTitleAndMessageAndOkAndLambda(
                "保存データ", "壊れた保存データが見つかったため、別の名前で残しました。", "確認", [] {});
            return true;
        }
    }
    return false;
}

// The "2x" pictures from 320 dpi up.
bool retinadisplay() { return Device::getDPI() >= 320; }

void usepicturefolder() { FileUtils::getInstance()->setSearchResolutionsOrder({retinadisplay() ? "2x" : "1x"}); }

}  // namespace

Gameapplication::Gameapplication() { Sceneregistry::install(); }

void Gameapplication::decodefirstscenesahead() {
    usepicturefolder();
    // The first scene waits for its own pictures, the first of them; the title's decode beside
    // them and on through the rest of the launch and the version check.
    Sceneregistry::decodeahead({"Versioncheck", "title"}, kivo::DecodePace::urgent);
}

float Gameapplication::setupresolution() {
    const float factor = retinadisplay() ? 2.0f : 1.0f;
    // Every layout position is in points of the 320 x 480 picture, so the design size is the
    // same at both densities; the factor only picks the pictures' pixel density.
    Size design(320, 568);
    Appsettings::tallscreen = design.height > 480;
    usepicturefolder();
    Director* director = Director::getInstance();
    director->setContentScaleFactor(factor);
    director->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::EXACT_FIT);
    return factor;
}

bool Gameapplication::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    const float factor = setupresolution();
    // Asked for again (a host may have asked before its window opened): what is decoding goes on.
    decodefirstscenesahead();
    director->runWithScene(SceneVersioncheck::createScene());
    Nksaves::shared().setfailurenotice(tellthatprogresscannotbesaved);
    Nksaves::shared().setdamagenotice(tellthatadamagedsavewassetaside);
#ifndef __EMSCRIPTEN__
    // From here on no save makes a frame wait for the disk. The browser build has no threads:
    // its saves go to memory and are carried to storage by the host.
    DocumentWriter::shared().start();
#endif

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
    if (!config.crosspromotionid.empty()) {
        std::string version = Nkosplugin::sharedInstance()->getappversion();
        if (!version.empty()) {
            Nkpromoclientx::initializeWithAppid(config.crosspromotionid, version, factor,
                                                director->getDesignResolutionSize());
        }
    }
    // The tournament kit with its delegate and the inline banner spot.
    Nkosplugin::sharedInstance()->startkits();
    _launched = true;
    return true;
}

void Gameapplication::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    // The system may end a game in the background without a word: everything handed to the
    // writer goes to disk now, and what could not be saved gets one more try.
    Nksaves::shared().flush();
    Nkourtime::sharedInstance()->appdidbackground();
}

bool Gameapplication::applicationWillTerminate() {
    bool saved = Nksaves::shared().flush();
    DocumentWriter::shared().stop();
    if (!saved) std::fprintf(stderr, "tinktink: the last progress could not be saved\n");
    return saved;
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
