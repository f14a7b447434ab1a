// A GL ES 2 context shared by every render test (SDL's offscreen driver), a GLRenderer on it, and
// a fresh Director per test with a 320 x 480 design area drawn 1:1 into a 320 x 480 framebuffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/OffscreenGL.h"
#include "kivo/render/GLRenderer.h"
#include "kivo/scene/Scene.h"

namespace tinktink::rendertest {

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    int brightness() const { return int(r) + int(g) + int(b); }
};

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs `scene` for `frames` frames (the first one enters it) and keeps the last picture.
    void render(kivo::Scene* scene, int frames = 2);
    // The kept picture at design point (x, y), y up.
    Pixel at(float x, float y) const;
    // Whether the pixel differs from the clear colour (black) at all.
    bool drawn(float x, float y) const { return at(x, y).brightness() > 0; }

    static desktop::GLWindow* window() { return s_gl.window.get(); }
    static kivo::GLRenderer* renderer() { return s_gl.renderer.get(); }

    std::vector<uint8_t> _pixels;  // top row first

private:
    static desktop::OffscreenGL s_gl;
};

}  // namespace tinktink::rendertest
