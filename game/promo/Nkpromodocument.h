// Nkpromodocument: the promotion document read into its records.
//
// The document arrives from the network once per run. Every member is optional and a missing
// one counts as empty; numbers may come as JSON numbers or as texts holding them. Because the
// text is outside input, the reader holds it to limits (kLimits) and drops what goes past them
// item by item, so a hostile document shows less but never takes the game down: pictures go
// through the PNG decoder's own limits and then a side limit of ours, patterns, names and texts
// have lengths, lists have lengths.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "game/promo/Nkpromorecords.h"

namespace kivo {
class TextureCache;
}

struct Nkpromolimits {
    std::size_t documentbytes = std::size_t{8} << 20;
    std::size_t pictures = 64;
    std::size_t picturebase64bytes = std::size_t{4} << 20;
    int pictureside = 2048;  // pixels
    std::size_t variables = 64;
    std::size_t variablebytes = 256;
    std::size_t screens = 64;
    std::size_t patternbytes = 128;
    std::size_t namebytes = 64;       // picture, button and variable names
    std::size_t itemsperlist = 32;    // buttons, cycles, pictures, tickers, slots of a screen
    std::size_t textspertelop = 32;
    std::size_t textbytes = 1024;
    std::size_t detailbytes = 2048;   // a target's address or id
    int telopheight = 256;            // points
    float frametime = 0.1f;           // seconds, the shortest a cycle shows one button
};

struct Nkpromodocument {
    static constexpr Nkpromolimits kLimits{};

    // Picture name -> texture.
    std::map<std::string, kivo::RefPtr<kivo::Texture2D>> pictures;
    std::map<std::string, std::string> variables;
    // Screen pattern -> screen.
    std::map<std::string, Nkpromoscreenx> screens;

    // Reads `body`; false (and `out` untouched) when it is too long or not a JSON object.
    // Pictures are taken from `cache` when it holds their name and added to it otherwise.
    static bool read(const std::string& body, kivo::TextureCache& cache, Nkpromodocument& out);
};
