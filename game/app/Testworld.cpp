#include "game/app/Testworld.h"

#include <memory>

#include "game/app/Gameapplication.h"
#include "game/app/Sceneregistry.h"
#include "game/platform/desktop/Nkosplugindesktop.h"
#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "game/profile/Nkourtime.h"
#include "game/profile/Nksaves.h"
#include "game/promo/Nkpromoclientx.h"
#include "game/session/Sessionitems.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkrandom.h"
#include "kivo/core/Director.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/Device.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/HttpClient.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"

namespace Testworld {

void resetgamesingletons() {
    // The promotion client first: its request may still be in kivo's HTTP client.
    Nkpromoclientx::resetfortesting();
    // The saves drop their retries before the profile goes, so nothing is written on the way out.
    Nksaves::resetfortesting();
    Engine::resetfortesting();
    Nkourtime::resetfortesting();
    Sessionitems::resetsharedinstancefortesting();
    // The platform layer cannot build its desktop answer (it lies above): the next use gets one
    // from here, as the desktop host would install it.
    Nkosplugin::setinstancefortesting(nullptr);
    Nkosplugin::setfactory([] { return std::make_unique<Nkosplugindesktop>(); });
    Nkrandom::setsourcefortesting(nullptr);
    Appconfig::resetfortesting();
}

Nkospluginrecorder* setupheadless(const std::string& writabledir, const std::string& resources) {
    kivo::FileUtils::getInstance()->setWritablePath(writabledir);
    kivo::FileUtils::getInstance()->setSearchPaths({resources});
    kivo::AudioEngine::useSilentBackend();
    kivo::Device::setDPI(320);
    auto recorder = std::make_unique<Nkospluginrecorder>();
    Nkospluginrecorder* platform = recorder.get();
    Nkosplugin::setinstancefortesting(std::move(recorder));
    // Nothing listens on port 9 of loopback: every server request fails fast.
    Appconfig::shared().setserverbase("http://127.0.0.1:9");
    Sceneregistry::install();
    Gameapplication::setupresolution();
    kivo::Director::getInstance()->setFrameSize(640, 1136);
    return platform;
}

void teardownheadless() {
    Nkpromoclientx::resetfortesting();
    // The scenes go with the director; each removes itself from the singletons below.
    kivo::Director::destroyInstance();
    kivo::HttpClient::destroyInstance();
    kivo::SpriteFrameCache::destroyInstance();
    kivo::TextureCache::destroyInstance();
    kivo::AudioEngine::destroyInstance();
    resetgamesingletons();
    kivo::FileUtils::destroyInstance();
}

}  // namespace Testworld
