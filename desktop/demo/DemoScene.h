// The kivo demo: scenes built from pictures made in code, shared by the desktop host (until the
// game's first scene exists, and with --scene), the render tests and the render benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/base/Ref.h"
#include "kivo/render/Texture2D.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/SpriteFrame.h"

namespace tinktink::demo {

// A small sprite sheet drawn in code, in the current content scale: a ball, a box, a bar stored
// rotated in the sheet and a trimmed star. `hue` (0..1) tints the whole sheet.
struct DemoSheet {
    kivo::RefPtr<kivo::Texture2D> texture;
    kivo::RefPtr<kivo::SpriteFrame> ball;     // 32 x 32 points, opaque disc on transparency
    kivo::RefPtr<kivo::SpriteFrame> box;      // 32 x 32, fully opaque square
    kivo::RefPtr<kivo::SpriteFrame> bar;      // 16 x 32 upright; stored rotated in the sheet
    kivo::RefPtr<kivo::SpriteFrame> trimmed;  // 32 x 32 original, 16 x 16 kept, offset (4, 4)
};
DemoSheet makeDemoSheet(float hue = 0.0f);

// A TrueType font for labels: the game's own when the resources are found, else a Debian one.
std::string demoFontFile();

// Every kind of node the engine draws: layers, gradients, sprites (rotated, trimmed, fading,
// spinning), labels, line drawing, a stencil clip, a scissor clip, a render texture and particles.
kivo::RefPtr<kivo::Scene> createDemoScene(uint64_t seed = 1);

// The benchmark scene: `sprites` sprites spread over `sheets` sheets (interleaved so that sheet
// changes happen in runs, as a real scene has them) and `labels` TrueType labels.
kivo::RefPtr<kivo::Scene> createSpriteFieldScene(int sprites, int sheets, int labels, uint64_t seed = 1);

// Names accepted by createSceneByName ("demo", "sprites").
std::vector<std::string> demoSceneNames();
kivo::RefPtr<kivo::Scene> createSceneByName(const std::string& name, uint64_t seed = 1);

}  // namespace tinktink::demo
