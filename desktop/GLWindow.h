// The SDL2 window with its OpenGL ES 2 context: the only place in the project that makes one.
//
// Works with an X or Wayland display and with SDL's "offscreen" video driver (no display at all),
// which is how render tests and screenshots run on CI. The context asks for 8-bit RGBA, a 24-bit
// depth buffer and an 8-bit stencil buffer (stencil clipping needs it).
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace tinktink::desktop {

class GLWindow {
public:
    struct Options {
        int width = 360;  // window pixels
        int height = 640;
        bool visible = true;
        bool resizable = true;
        bool vsync = true;
        const char* title = "tinktink";
    };

    // Initialises SDL's video (once per process; shut down with the last window). Empty with a
    // one-line reason when there is no video driver, no window or no ES 2 context.
    static std::unique_ptr<GLWindow> create(const Options& options, std::string* error);
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    SDL_Window* sdlWindow() const { return _window; }
    // Makes this window's context the current one (after another window was used).
    void makeCurrent();
    void swap();
    // The size of the GL drawable in pixels (differs from the window size on high-density
    // screens).
    void drawableSize(int* width, int* height) const;
    // Throws the GL context away and makes a new one, as a phone does when the app's surface is
    // lost; every GL name of the old context is invalid afterwards.
    bool recreateContext(std::string* error);
    // True when swapping waits for a display refresh no faster than one frame per `interval`
    // seconds, so the host need not sleep on its own (doing both can halve the frame rate).
    bool vsyncPaces(double interval) const;
    // The video driver SDL chose ("x11", "wayland", "offscreen").
    static std::string videoDriver();

private:
    GLWindow() = default;
    bool createContext(std::string* error);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _vsync = true;
    bool _offscreen = false;
};

// True when SDL could open a window here: a display is named in the environment or the
// offscreen driver was asked for. Lets the host say what to do instead of failing obscurely.
bool displayAvailable();

}  // namespace tinktink::desktop
