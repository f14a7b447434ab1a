// Nkkivohelper, nodes: the kivo scene-graph helpers every screen uses: layout of a node's
// children, drawing a node into a picture, blinking, and the falling-snack decoration.
#pragma once

#include <string>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {
class Node;
class Sprite;
}  // namespace kivo

namespace Nkkivohelper {

// ---- layout: "size" is a node's content size, "box" its bounding box in its parent ----
void centerinparent(kivo::Node* node);
void centerinparent(kivo::Node* node, const kivo::Vec2& offset);
// A new empty node of that size, anchored and positioned at its middle.
kivo::RefPtr<kivo::Node> centernode(const kivo::Size& size);
void adjustheightofnodetohighestchild(kivo::Node* node, float extra);
void adjustwidthofnodetowidestchild(kivo::Node* node);
// Children side by side from x = 0, `spacing` apart, vertically centred; the node's width
// becomes their total width.
void adjustwidthofnodetoholdchildrencentered(kivo::Node* node, float spacing);
// The same with every child standing on y = 0.
void adjustwidthofnodetoholdchildrenfloored(kivo::Node* node, float spacing);
// Children stacked upwards from y = `start`, `spacing` apart, horizontally centred (the
// last child at the bottom when `reverse`); the node's height becomes the stack's + `bottom`.
void adjustheightofnodetoholdchildrencentered(kivo::Node* node, float spacing, bool reverse, float bottom, float start);
// Spreads the children over the node's height with equal gaps, top down.
void alignchildrenvertically(kivo::Node* node);
// Shrinks the node's scale by `step` from 1.0 until its box is no wider than `maxwidth`.
void shrinklabelfromfullsizeuntilitfitsmaxwidth(kivo::Node* node, float maxwidth, float step);

// Draws `node` into an off-screen picture of its box size and keeps it in the sprite-frame
// cache under `name`. The node's position, anchor mode and vertical scale are restored.
void rendernodetospriteframecache(kivo::Node* node, const std::string& name);
// Draws `node` into a picture of `size` points with its bottom-left corner at `origin` of
// the picture (anchor and position are restored) and saves it as a PNG with alpha in the
// writable directory; the full path, or "" when it could not be written.
std::string rendernodetopng(kivo::Node* node, const kivo::Size& size, const kivo::Vec2& origin,
                            const std::string& filename);

// ---- blinking ----
inline int tagblink() { return 3242346; }
// Show, wait `on` seconds, hide, wait `off` seconds, for ever (tagged with tagblink()).
void nkblinknode(kivo::Node* node, float on, float off);
// Stops the blinking of the node and all its descendants; each keeps its visibility.
void nkstopblinksrecursivelyinnode(kivo::Node* node);

// A snack sprite, already in its parent, falls for ever from random places above it.
void maketobbelfall(kivo::Sprite* sprite);

}  // namespace Nkkivohelper
