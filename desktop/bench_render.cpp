// Frame time and draw calls of sprite-heavy scenes in a real GL ES 2 context (SDL's offscreen
// driver unless SDL_VIDEODRIVER names another). A frame is one Director step (scheduler, visit,
// batching, GL calls) plus glFinish, so the GPU's share (llvmpipe: the CPU) is counted too.
//
// Cases: sprites, sheets, labels.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "desktop/OffscreenGL.h"
#include "desktop/demo/DemoScene.h"
#include "kivo/core/Director.h"
#include "kivo/render/GLRenderer.h"
#include "kivo/scene/Node.h"
#include "kivo/scene/Scene.h"

namespace {

// One context for every case, the host's default window size.
tinktink::desktop::OffscreenGL& glContext(std::string* error) {
    static std::string why;
    static tinktink::desktop::OffscreenGL gl = tinktink::desktop::OffscreenGL::create(360, 640, &why);
    *error = why;
    return gl;
}

void BM_SpriteFieldFrame(benchmark::State& state) {
    std::string error;
    tinktink::desktop::OffscreenGL& gl = glContext(&error);
    if (!gl) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    kivo::Director* director = kivo::Director::getInstance();
    director->setFrameSize(360, 640);
    director->setContentScaleFactor(2);
    director->setDesignResolutionSize(320, 568, kivo::ResolutionPolicy::EXACT_FIT);
    director->setRenderer(gl.renderer.get());
    gl.renderer->setFramebufferSize(360, 640);
    gl.renderer->setDesignSize(kivo::Size(320, 568));
    kivo::RefPtr<kivo::Scene> scene =
        tinktink::demo::createSpriteFieldScene(int(state.range(0)), int(state.range(1)), int(state.range(2)));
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
        drawCalls = gl.renderer->getDrawCallsLastFrame();
    }
    gl.window->swap();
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
