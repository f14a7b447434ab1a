#include "RenderFixture.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <string>

#include "kivo/core/Director.h"

namespace tinktink::rendertest {

desktop::OffscreenGL RenderTest::s_gl;

void RenderTest::SetUpTestSuite() {
    if (s_gl) return;
    std::string error;
    s_gl = desktop::OffscreenGL::create(kWidth, kHeight, &error);
    ASSERT_TRUE(s_gl) << error;
}

// The context is kept for the next suite of render tests, but not left current: a host test
// that follows checks that its application starts before any GL context exists.
void RenderTest::TearDownTestSuite() {
    if (s_gl) SDL_GL_MakeCurrent(s_gl.window->sdlWindow(), nullptr);
}

void RenderTest::SetUp() {
    ASSERT_TRUE(s_gl);
    s_gl.window->makeCurrent();
    kivo::Director* director = kivo::Director::getInstance();
    director->setFrameSize(kWidth, kHeight);
    director->setContentScaleFactor(1);
    director->setDesignResolutionSize(kWidth, kHeight, kivo::ResolutionPolicy::EXACT_FIT);
    director->setRenderer(s_gl.renderer.get());
    s_gl.renderer->setFramebufferSize(kWidth, kHeight);
    s_gl.renderer->setDesignSize(kivo::Size(kWidth, kHeight));
    s_gl.renderer->setClearColor({0, 0, 0, 1});
}

void RenderTest::TearDown() {
    // Every test also checks that the renderer never made an invalid GL call.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    kivo::Director::destroyInstance();
}

void RenderTest::render(kivo::Scene* scene, int frames) {
    kivo::Director* director = kivo::Director::getInstance();
    if (director->getRunningScene() != scene) director->runWithScene(scene);
    for (int i = 0; i < frames; ++i) director->step(1.0f / 60);
    // Read before the swap, which may leave the back buffer undefined.
    _pixels = s_gl.renderer->readPixels(0, 0, kWidth, kHeight);
    s_gl.window->swap();
}

Pixel RenderTest::at(float x, float y) const {
    // Rows run from the top, so y 0 is row 479 and y 479 is row 0. Points outside give a zero
    // Pixel.
    int px = int(x), py = kHeight - 1 - int(y);
    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight || _pixels.empty()) return {};
    const uint8_t* p = &_pixels[(size_t(py) * kWidth + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace tinktink::rendertest
