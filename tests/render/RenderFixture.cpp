#include "RenderFixture.h"

#include <GLES2/gl2.h>

#include <string>

#include "kivo/core/Director.h"

namespace tinktink::rendertest {

std::unique_ptr<desktop::GLWindow> RenderTest::s_window;
std::unique_ptr<kivo::GLRenderer> RenderTest::s_renderer;

void RenderTest::SetUpTestSuite() {
    if (s_window) return;
    std::string error;
    desktop::GLWindow::Options options;
    options.width = kWidth;
    options.height = kHeight;
    options.visible = false;
    options.resizable = false;
    options.vsync = false;
    s_window = desktop::GLWindow::create(options, &error);
    ASSERT_TRUE(s_window) << error;
    s_renderer = std::make_unique<kivo::GLRenderer>();
    ASSERT_TRUE(s_renderer->initialize(&error)) << error;
}

void RenderTest::TearDownTestSuite() {}

void RenderTest::SetUp() {
    ASSERT_TRUE(s_window && s_renderer);
    s_window->makeCurrent();
    kivo::Director* director = kivo::Director::getInstance();
    director->setFrameSize(kWidth, kHeight);
    director->setContentScaleFactor(1);
    director->setDesignResolutionSize(kWidth, kHeight, kivo::ResolutionPolicy::EXACT_FIT);
    director->setRenderer(s_renderer.get());
    s_renderer->setFramebufferSize(kWidth, kHeight);
    s_renderer->setDesignSize(kivo::Size(kWidth, kHeight));
    s_renderer->setClearColor({0, 0, 0, 1});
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
    _pixels = s_renderer->readPixels(0, 0, kWidth, kHeight);
    s_window->swap();
}

Pixel RenderTest::at(float x, float y) const {
    int px = int(x), py = kHeight - 1 - int(y);
    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight || _pixels.empty()) return {};
    const uint8_t* p = &_pixels[(size_t(py) * kWidth + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace tinktink::rendertest
