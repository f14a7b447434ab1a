#include "desktop/OffscreenGL.h"

#include <cstdlib>

namespace tinktink::desktop {

OffscreenGL OffscreenGL::create(int width, int height, std::string* error) {
    // Never overrides a driver the caller chose (a developer watching on a real display).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GLWindow::Options options;
    options.width = width;
    options.height = height;
    options.visible = false;
    options.resizable = false;
    options.vsync = false;
    OffscreenGL made;
    made.window = GLWindow::create(options, error);
    if (!made.window) return {};
    made.renderer = std::make_unique<kivo::GLRenderer>();
    if (!made.renderer->initialize(error)) return {};
    made.renderer->setFramebufferSize(width, height);
    made.renderer->setDesignSize(kivo::Size(float(width), float(height)));
    return made;
}

}  // namespace tinktink::desktop
