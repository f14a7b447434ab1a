/*
 * Three of the four overloads only fill in defaults, one image for all states or the sprite-frame
 * cache as source, and pass on to the last, which creates and configures the button.
 */
#include "game/widget/Shrinkbutton.h"

using kivo::Button;
using kivo::RefPtr;

RefPtr<Button> Shrinkbutton::createShrinkbutton(const std::string& image) {
    return createShrinkbutton(image, image, image, Source::PLIST);
}

RefPtr<Button> Shrinkbutton::createShrinkbutton(const std::string& normal, const std::string& selected,
                                                const std::string& disabled) {
    return createShrinkbutton(normal, selected, disabled, Source::PLIST);
}

RefPtr<Button> Shrinkbutton::createShrinkbutton(const std::string& image, Source source) {
    return createShrinkbutton(image, image, image, source);
}

RefPtr<Button> Shrinkbutton::createShrinkbutton(const std::string& normal, const std::string& selected,
                                                const std::string& disabled, Source source) {
    RefPtr<Button> button = Button::create(normal, selected, disabled, source);
    button->setPressedActionEnabled(true);
    // A change relative to full size: 1 - 0.1 = 0.9 while held.
    button->setZoomScale(-0.1f);
    return button;
}
