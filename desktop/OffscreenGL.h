// A hidden window with its GL ES 2 context and kivo's GL renderer on it, drawing a design area
// 1:1 into its framebuffer: what the render tests and the benchmarks that draw stand on. It uses
// SDL's offscreen driver unless SDL_VIDEODRIVER names another, so it needs no display.
#pragma once

#include <memory>
#include <string>

#include "desktop/GLWindow.h"
#include "kivo/render/GLRenderer.h"

namespace tinktink::desktop {

struct OffscreenGL {
    std::unique_ptr<GLWindow> window;
    std::unique_ptr<kivo::GLRenderer> renderer;

    // Both or neither: empty with a one-line reason in `error` when there is no video driver,
    // no ES 2 context or no renderer to be had. No vsync, so frames are not paced.
    static OffscreenGL create(int width, int height, std::string* error);
    explicit operator bool() const { return window && renderer; }
};

}  // namespace tinktink::desktop
