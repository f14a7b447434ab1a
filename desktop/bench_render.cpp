// Frame time and draw calls of sprite-heavy scenes in a real GL ES 2 context (SDL's offscreen
// driver unless SDL_VIDEODRIVER names another). A frame is one Director step (scheduler, visit,
// batching, GL calls) plus glFinish, so the GPU's share (llvmpipe: the CPU) is counted too.
//
// Cases: sprites, sheets, labels.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "desktop/GLWindow.h"
#include "desktop/demo/DemoScene.h"
#include "kivo/core/Director.h"
#include "kivo/render/GLRenderer.h"
#include "kivo/scene/Node.h"
#include "kivo/scene/Scene.h"

namespace {

struct Context {
    std::unique_ptr<tinktink::desktop::GLWindow> window;
    std::unique_ptr<kivo::GLRenderer> renderer;
    std::string error;
};

Context& context() {
    static Context c = [] {
        Context made;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        tinktink::desktop::GLWindow::Options options;
        options.width = 360;
        options.height = 640;
        options.visible = false;
        options.vsync = false;
        made.window = tinktink::desktop::GLWindow::create(options, &made.error);
        if (made.window) {
            made.renderer = std::make_unique<kivo::GLRenderer>();
            if (!made.renderer->initialize(&made.error)) made.renderer.reset();
        }
        return made;
    }();
    return c;
}

void BM_SpriteFieldFrame(benchmark::State& state) {
    Context& c = context();
    if (!c.renderer) {
        state.SkipWithError(("no GL context: " + c.error).c_str());
        return;
    }
    kivo::Director* director = kivo::Director::getInstance();
    director->setFrameSize(360, 640);
    director->setContentScaleFactor(2);
    director->setDesignResolutionSize(320, 568, kivo::ResolutionPolicy::EXACT_FIT);
    director->setRenderer(c.renderer.get());
    c.renderer->setFramebufferSize(360, 640);
    c.renderer->setDesignSize(kivo::Size(320, 568));
    kivo::RefPtr<kivo::Scene> scene = tinktink::demo::createSpriteFieldScene(
        int(state.range(0)), int(state.range(1)), int(state.range(2)));
    director->runWithScene(scene);
    // Enter the scene and upload every texture before measuring.
    for (int i = 0; i < 3; ++i) director->step(1.0f / 60);
    glFinish();

    unsigned drawCalls = 0;
    float angle = 0;
    for (auto _ : state) {
        // Everything moves a little each frame, as coins in a basket do.
        angle += 1;
        for (const auto& child : scene->getChildren()) child->setRotation(child->getRotation() + 1);
        director->step(1.0f / 60);
        glFinish();
        drawCalls = c.renderer->getDrawCallsLastFrame();
    }
    c.window->swap();
    state.counters["draw_calls"] = drawCalls;
    kivo::Director::destroyInstance();
}

}  // namespace

BENCHMARK(BM_SpriteFieldFrame)
    ->ArgNames({"sprites", "sheets", "labels"})
    ->Args({300, 2, 10})
    ->Args({300, 1, 0})
    ->Args({1000, 2, 10})
    ->Unit(benchmark::kMillisecond);
