// Shrinkbutton: the game's standard button — an image button that shrinks to 90 % while held
// and acts when the touch ends on it.
#pragma once

#include <string>

#include "kivo/ui/Button.h"

class Shrinkbutton {
public:
    using Source = kivo::Button::TextureResType;

    // Images from the sprite-frame cache; the one-image forms use it for all three states.
    static kivo::RefPtr<kivo::Button> createShrinkbutton(const std::string& image);
    static kivo::RefPtr<kivo::Button> createShrinkbutton(const std::string& normal, const std::string& selected,
                                                         const std::string& disabled);
    static kivo::RefPtr<kivo::Button> createShrinkbutton(const std::string& image, Source source);
    static kivo::RefPtr<kivo::Button> createShrinkbutton(const std::string& normal, const std::string& selected,
                                                         const std::string& disabled, Source source);
};
