/*
 * Creates the button, then loads its three state images; the constructor is private, so outside
 * callers come through here.
 */
#include "game/widget/Nkbuttonforkivo.h"

kivo::RefPtr<Nkbuttonforkivo> Nkbuttonforkivo::create(const std::string& normal, const std::string& selected,
                                                      const std::string& disabled, TextureResType source) {
    kivo::RefPtr<Nkbuttonforkivo> button(new Nkbuttonforkivo());
    button->loadTextures(normal, selected, disabled, source);
    return button;
}
