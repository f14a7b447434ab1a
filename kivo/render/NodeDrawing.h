// How the engine's own node kinds turn into renderer geometry. The nodes' `draw` overrides call
// these; a subclass that draws with its own program (a lit sprite) calls them with its program
// state and flushes afterwards so that its uniforms apply to it alone.
#pragma once

#include "kivo/base/Geometry.h"

namespace kivo {

class GLProgramState;
class LayerColor;
class Renderer;
class Sprite;

// Nothing is drawn for a sprite without a texture or one entirely outside the target.
void drawSprite(Renderer& renderer, const Sprite& sprite, const AffineTransform& nodeToWorld,
                GLProgramState* programState = nullptr);
// Colour and gradient layers alike: four corners with their own colours.
void drawLayerColor(Renderer& renderer, const LayerColor& layer, const AffineTransform& nodeToWorld);

}  // namespace kivo
