// The game as the desktop host runs it: the game's application object behind the host's seam,
// with the desktop platform side reporting scenes and alerts into the run report.
#pragma once

#include <memory>

#include "desktop/HostApplication.h"
#include "game/app/Gameapplication.h"
#include "game/bot/Playerbot.h"

namespace tinktink::desktop {

class GameHostApplication : public HostApplication {
public:
    bool applicationDidFinishLaunching(HostContext& host, std::string* error) override;
    void applicationDidEnterBackground() override { _game.applicationDidEnterBackground(); }
    void applicationWillEnterForeground() override { _game.applicationWillEnterForeground(); }
    void applicationScreenSizeChanged(int width, int height) override {
        _game.applicationScreenSizeChanged(width, height);
    }
    std::string version() const override;
    std::vector<std::string> sceneNames() const override;

private:
    Gameapplication _game;
    // --autoplay's player.
    std::unique_ptr<Playerbot> _bot;
};

}  // namespace tinktink::desktop
