// The application the host runs until the game's own start-up takes its place: the kivo demo
// scene on the game's design resolution and resource folder rules.
#pragma once

#include "desktop/HostApplication.h"

namespace tinktink::demo {

class DemoApplication : public desktop::HostApplication {
public:
    bool applicationDidFinishLaunching(desktop::HostContext& host, std::string* error) override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationScreenSizeChanged(int width, int height) override;
    std::string version() const override;
    std::vector<std::string> sceneNames() const override;
};

}  // namespace tinktink::demo
