#include "desktop/GLWindow.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace tinktink::desktop {

namespace {
int s_windows = 0;
}

bool displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;  // whatever was asked for, SDL will say if it fails
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

std::string GLWindow::videoDriver() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

std::unique_ptr<GLWindow> GLWindow::create(const Options& options, std::string* error) {
    if (s_windows == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<GLWindow> window(new GLWindow());
    ++s_windows;  // from here the destructor balances the init

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window->_window = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                       options.height, flags);
    if (!window->_window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    window->_vsync = options.vsync;
    window->_offscreen = videoDriver() == "offscreen";
    if (!window->createContext(error)) return nullptr;
    return window;
}

bool GLWindow::createContext(std::string* error) {
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        if (error) *error = std::string("cannot create an OpenGL ES 2 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    // Late swap tearing where the driver has it, plain vsync otherwise; without vsync (offscreen)
    // the host's own pacing keeps the frame rate.
    if (_vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!_vsync) SDL_GL_SetSwapInterval(0);
    return true;
}

GLWindow::~GLWindow() {
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    if (--s_windows == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLWindow::swap() {
    SDL_GL_SwapWindow(_window);
    // Nothing throttles an offscreen swap: without waiting here, frames drawn faster than the
    // software rasteriser finishes them pile up in its queue (over a gigabyte in a game run
    // back to back).
    if (_offscreen) glFinish();
}

bool GLWindow::vsyncPaces(double interval) const {
    if (!_vsync || SDL_GL_GetSwapInterval() == 0 || _offscreen) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(_window, &mode) != 0 || mode.refresh_rate <= 0) return false;
    return mode.refresh_rate <= 1.1 / interval;
}

void GLWindow::makeCurrent() { SDL_GL_MakeCurrent(_window, _context); }

void GLWindow::drawableSize(int* width, int* height) const {
    SDL_GL_GetDrawableSize(_window, width, height);
    if (*width <= 0 || *height <= 0) SDL_GetWindowSize(_window, width, height);
}

bool GLWindow::recreateContext(std::string* error) {
    if (_context) SDL_GL_DeleteContext(_context);
    _context = nullptr;
    return createContext(error);
}

}  // namespace tinktink::desktop
