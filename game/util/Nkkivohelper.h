// Stateless helpers used all over the game: number and text formatting and parsing; node layout,
// blinking and the falling-snack decoration (declared with the scene helpers below).
#pragma once

#include <string>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {
class Node;
class Sprite;
}  // namespace kivo

class Nkkivohelper {
public:
    // 1234567 -> "1,234,567", -1234 -> "-1,234": a ',' between every group of three digits.
    static std::string commafy(long long number);
    static std::string to_string(int number);
    static std::string to_string(unsigned number);
    // Right-aligned in `width` characters, padded with `fill` (5, '0', 2 -> "05"); never cut.
    static std::string to_string_with_leading_characters(int number, char fill, int width);
    // Read from the start of the text as a stream would; a text that does not start with a
    // number gives 0.
    static int stoi(const std::string& text);
    static long stol(const std::string& text);
    static double stod(const std::string& text);
    // Appends the pieces of `text` cut at each `delimiter` to `list` and returns it. An empty
    // text gives no piece. With max >= 2 the rest of the text after max - 1 pieces becomes the
    // last piece; 0 means no limit.
    static std::vector<std::string>& split(const std::string& text, char delimiter, std::vector<std::string>& list,
                                           int max = 0);
    static std::vector<std::string> split(const std::string& text, char delimiter, int max = 0);
    static std::string implode(const std::vector<std::string>& list, const std::string& separator);
    // `text` as a query value: every byte but letters, digits and "-._~" as %XX.
    static std::string urlescape(const std::string& text);

    // ---- layout: "size" is a node's content size, "box" its bounding box in its parent ----
    static void centerinparent(kivo::Node* node);
    static void centerinparent(kivo::Node* node, const kivo::Vec2& offset);
    // A new empty node of that size, anchored and positioned at its middle.
    static kivo::RefPtr<kivo::Node> centernode(const kivo::Size& size);
    static void adjustheightofnodetohighestchild(kivo::Node* node, float extra);
    static void adjustwidthofnodetowidestchild(kivo::Node* node);
    // Children side by side from x = 0, `spacing` apart, vertically centred; the node's width
    // becomes their total width.
    static void adjustwidthofnodetoholdchildrencentered(kivo::Node* node, float spacing);
    // The same with every child standing on y = 0.
    static void adjustwidthofnodetoholdchildrenfloored(kivo::Node* node, float spacing);
    // Children stacked upwards from y = `start`, `spacing` apart, horizontally centred (the
    // last child at the bottom when `reverse`); the node's height becomes the stack's + `bottom`.
    static void adjustheightofnodetoholdchildrencentered(kivo::Node* node, float spacing, bool reverse, float bottom,
                                                         float start);
    // Spreads the children over the node's height with equal gaps, top down.
    static void alignchildrenvertically(kivo::Node* node);
    // Shrinks the node's scale by `step` from 1.0 until its box is no wider than `maxwidth`.
    static void shrinklabelfromfullsizeuntilitfitsmaxwidth(kivo::Node* node, float maxwidth, float step);

    // Draws `node` into an off-screen picture of its box size and keeps it in the sprite-frame
    // cache under `name`. The node's position, anchor mode and vertical scale are restored.
    static void rendernodetospriteframecache(kivo::Node* node, const std::string& name);
    // Draws `node` into a picture of `size` points with its bottom-left corner at `origin` of
    // the picture (anchor and position are restored) and saves it as a PNG with alpha in the
    // writable directory; the full path, or "" when it could not be written.
    static std::string rendernodetopng(kivo::Node* node, const kivo::Size& size, const kivo::Vec2& origin,
                                       const std::string& filename);

    // ---- blinking ----
    static int tagblink() { return 3242346; }
    // Show, wait `on` seconds, hide, wait `off` seconds, for ever (tagged with tagblink()).
    static void nkblinknode(kivo::Node* node, float on, float off);
    // Stops the blinking of the node and all its descendants; each keeps its visibility.
    static void nkstopblinksrecursivelyinnode(kivo::Node* node);

    // A snack sprite, already in its parent, falls for ever from random places above it.
    static void maketobbelfall(kivo::Sprite* sprite);
};
