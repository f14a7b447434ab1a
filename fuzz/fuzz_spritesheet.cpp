// Sprite-sheet reader on arbitrary bytes: the property list, then the frames in it. Never
// crashes, and every frame it keeps has a sane rectangle.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kivo/io/Plist.h"
#include "kivo/render/SpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    kivo::rectFromString(text);
    kivo::SpriteSheetData sheet;
    if (!kivo::parseSpriteSheet(kivo::plist::parseMap(text), sheet)) return 0;
    for (const auto& frame : sheet.frames) {
        const kivo::Rect& r = frame.rect;
        if (!(r.size.width >= 0 && r.size.height >= 0 && std::isfinite(r.origin.x) && std::isfinite(r.origin.y)))
            std::abort();
        if (!(frame.sourceSize.width >= 0 && frame.sourceSize.height >= 0)) std::abort();
    }
    return 0;
}
