// How the engine's own node kinds turn into renderer geometry. The nodes' `draw` overrides call
// these; a subclass that draws with its own program (a lit sprite) calls them with its program
// state, and either hands its own values as per-vertex extras (then it batches with its kind) or
// flushes afterwards so that its uniforms apply to it alone.
#pragma once

#include "kivo/base/Geometry.h"
#include "kivo/render/RenderTypes.h"

namespace kivo {

class GLProgramState;
class LayerColor;
class Renderer;
class Sprite;

// Nothing is drawn for a sprite without a texture or a fully transparent one. `extras`, when
// given, are the four corners' values for the program (tl, bl, tr, br), as
// Renderer::drawQuadsWithExtras takes them.
void drawSprite(Renderer& renderer, const Sprite& sprite, const AffineTransform& nodeToWorld,
                GLProgramState* programState = nullptr, const Vec4* extras = nullptr);
// Colour and gradient layers alike: four corners with their own colours.
void drawLayerColor(Renderer& renderer, const LayerColor& layer, const AffineTransform& nodeToWorld);

}  // namespace kivo
