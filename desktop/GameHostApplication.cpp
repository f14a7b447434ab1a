#include "desktop/GameHostApplication.h"

#include <functional>
#include <vector>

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

struct Debugstart {
    // The scene's tracking name, as the report's "scenes" shows it.
    const char* name;
    std::function<kivo::RefPtr<kivo::Scene>(uint64_t seed)> create;
};

// Debug starts (--scene), one row per scene; the kivo demo scenes follow them.
const std::vector<Debugstart>& debugstarts() {
    static const std::vector<Debugstart> starts = {
        {"Versioncheck", [](uint64_t) { return SceneVersioncheck::createScene(); }},
        {"title", [](uint64_t) { return SceneTitle::createScene(false, true); }},
    };
    return starts;
}

kivo::RefPtr<kivo::Scene> scenenamed(const std::string& name, uint64_t seed) {
    for (const Debugstart& start : debugstarts())
        if (name == start.name) return start.create(seed);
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
        // The host has checked the name against sceneNames().
        kivo::RefPtr<kivo::Scene> scene = scenenamed(host.scene, host.seed.value_or(1));
        if (!scene) {
            *error = "scene '" + host.scene + "' could not be built";
            return false;
        }
        kivo::Director::getInstance()->replaceScene(scene);
    }
    return true;
}

std::string GameHostApplication::version() const { return TINKTINK_VERSION; }

std::vector<std::string> GameHostApplication::sceneNames() const {
    std::vector<std::string> names;
    for (const Debugstart& start : debugstarts()) names.push_back(start.name);
    for (const std::string& name : demo::demoSceneNames()) names.push_back(name);
    return names;
}

}  // namespace tinktink::desktop
