// Nkbuttonforkivo: a button that keeps objects alive for as long as it lives — the promotion
// screens hand it the pictures and records its images were made from.
#pragma once

#include <vector>

#include "kivo/ui/Button.h"

class Nkbuttonforkivo : public kivo::Button {
public:
    static kivo::RefPtr<Nkbuttonforkivo> create(const std::string& normal, const std::string& selected,
                                                const std::string& disabled, TextureResType source);
    // Kept until the button is destroyed.
    void keep(kivo::Ref* object) { _kept.emplace_back(object); }

private:
    Nkbuttonforkivo() = default;
    std::vector<kivo::RefPtr<kivo::Ref>> _kept;
};
