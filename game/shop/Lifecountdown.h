// Lifecountdown: the "mm:ss until the next free life" line that the title, the prepare scene and
// every shop popup show beside the lives — a heart-clock picture with a number label to its right,
// in a group that stays hidden while no countdown is known.
#pragma once

#include <string>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {
class Label;
class Node;
}  // namespace kivo

class Lifecountdown {
public:
    // Builds the hidden group in `parent` at `position` (anchor (0, 0)): the sprite frame `clock`
    // at its origin and a bitmap-font label of `labelscale` right of it. A `size` of zero makes
    // it an empty node, otherwise a transparent layer of that size.
    void build(kivo::Node* parent, const std::string& clock, const kivo::Vec2& position, float labelscale,
               const kivo::Size& size = kivo::Size::ZERO);

    // Every frame: adds `dt` (seconds) and redraws once per new whole second. While `active` is
    // false the second is still counted but nothing is drawn (the title waits for its opening).
    void update(float dt, bool active = true);

    // "04:59" for 299.7 s, "" once the life is due (negative seconds).
    static std::string textforseconds(double seconds);

    kivo::Node* group() const { return _group; }
    kivo::Label* label() const { return _label; }

private:
    void refresh();

    kivo::RefPtr<kivo::Node> _group;
    kivo::RefPtr<kivo::Label> _label;
    float _accumulated = 0;
    long long _lastsecond = -1;
};
