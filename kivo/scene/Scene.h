// Scene: the root of what the Director shows. It covers the design area and positions from its
// bottom-left corner.
#pragma once

#include "kivo/scene/Node.h"

namespace kivo {

class Scene : public Node {
public:
    static RefPtr<Scene> create();

protected:
    Scene();
};

}  // namespace kivo
