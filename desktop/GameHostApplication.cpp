#include "desktop/GameHostApplication.h"

#include "desktop/demo/DemoScene.h"
#include "game/app/Appconfig.h"
#include "game/frame/Nkalertpopup.h"
#include "game/frame/Nkrandom.h"
#include "game/platform/Nkosplugindesktop.h"
#include "game/scenes/SceneTitle.h"
#include "game/scenes/SceneVersioncheck.h"
#include "kivo/core/Director.h"
#include "kivo/io/Device.h"
#include "kivo/scene/Scene.h"

namespace tinktink::desktop {

namespace {

// The built-in platform side, telling the host which scenes the game enters.
class Desktopplatform : public Nkosplugindesktop {
public:
    explicit Desktopplatform(HostContext& host) : _host(host) {}
    void reportScene(const std::string& name) override {
        if (_host.noteScene) _host.noteScene(name);
    }
    void shutdown() override {
        if (_host.requestQuit) _host.requestQuit(0);
    }

private:
    HostContext& _host;
};

// Debug starts (--scene): the game's scenes by name, then the kivo demo scenes.
kivo::RefPtr<kivo::Scene> scenenamed(const std::string& name, uint64_t seed) {
    if (name == "versioncheck") return SceneVersioncheck::createScene();
    if (name == "title") return SceneTitle::createScene(false, true);
    return demo::createSceneByName(name, seed);
}

}  // namespace

bool GameHostApplication::applicationDidFinishLaunching(HostContext& host, std::string* error) {
    kivo::Device::setDPI(host.dpi);
    // The default (or --server) base, refined by the settings file; --server beats the file.
    Appconfig& config = Appconfig::shared();
    config.setserverbase(host.server);
    std::string unknown;
    config.apply(host.settings, &unknown);
    if (!unknown.empty()) {
        *error = "settings file " + host.settingsFile + ": unknown key '" + unknown + "'";
        return false;
    }
    if (host.serverGiven) config.setserverbase(host.server);
    if (host.seed) Nkrandom::seedforrepeatablerun(static_cast<uint32_t>(*host.seed));

    Nkosplugin::setfactory([&host] { return std::make_unique<Desktopplatform>(host); });
    Nkalertpopup::setshowobserver([&host](const Nkalert& alert) {
        if (host.noteAlert) host.noteAlert(alert.title(), alert.message());
    });

    _game.applicationDidFinishLaunching();
    if (!host.scene.empty()) {
        kivo::RefPtr<kivo::Scene> scene = scenenamed(host.scene, host.seed.value_or(1));
        if (!scene) {
            *error = "unknown scene '" + host.scene + "' (game scenes: versioncheck, title)";
            return false;
        }
        kivo::Director::getInstance()->replaceScene(scene);
    }
    return true;
}

std::string GameHostApplication::version() const { return TINKTINK_VERSION; }

}  // namespace tinktink::desktop
