// Nkpromodocument: the promotion document read into its records.
//
// The document arrives from the network once per run. Every member is optional and a missing
// one counts as empty; numbers may come as JSON numbers or as texts holding them. Because the
// text is outside input, the reader holds it to limits (kLimits) and drops what goes past them
// item by item, so a hostile document shows less but never takes the game down: pictures are
// measured from their headers before any decoding, against a side limit and a pixel budget for
// the whole document; names and texts have lengths, lists have lengths. Patterns are the one
// thing refused whole: a document whose patterns together would make too large an automaton
// is no document the game can use.
//
// Reading comes in two steps so that the pictures can be decoded off the main thread between
// them: begin() parses and measures, the caller has the pictures decoded (TextureCache's
// workers), finish() makes the records. read() does all three for callers that can wait.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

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
    std::size_t namebytes = 64;     // picture, button and variable names
    std::size_t itemsperlist = 32;  // buttons, cycles, pictures, tickers, slots of a screen
    std::size_t textspertelop = 32;
    std::size_t textbytes = 1024;
    std::size_t detailbytes = 2048;  // a target's address or id
    // Points. A band's lines are laid out at about its height: a band of a quarter of the
    // screen is already past any ticker, and its glyphs are sixteen times a 16-point one's.
    int telopheight = 64;
    // Of every screen together, since each may match one scene's name: buttons (a cycle's
    // each count), pictures and bands; and the bands' lines. Each is a node, a band's line
    // several labels, all built in the frame the scene prepares its promotion.
    std::size_t items = 256;
    std::size_t tickerlines = 32;
    float frametime = 0.1f;  // seconds, the shortest a cycle shows one button
    // Pixels of every picture of a document together: four phone screens of 640 x 1136, some
    // 12 MB as textures. Pictures past it are refused, in document order.
    std::size_t picturepixels = std::size_t{4} * 640 * 1136;
    // Automaton states of every screen pattern together, as patterncost() bounds them. Plain
    // names of the longest length fit sixty-four times over; a counted repetition that
    // multiplies a pattern into tens of thousands of states does not.
    std::size_t patternstates = 16384;
};

// A document begun but for its pictures' pixels.
struct Nkpromoreading {
    rapidjson::Document json;
    // Pictures to decode, in document order, within the limits: name -> PNG bytes.
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>> todecode;
    // Picture name -> texture: the cache's own at first, the decoded ones as they come.
    std::map<std::string, kivo::RefPtr<kivo::Texture2D>> pictures;
};

struct Nkpromodocument {
    static constexpr Nkpromolimits kLimits{};

    // Picture name -> texture.
    std::map<std::string, kivo::RefPtr<kivo::Texture2D>> pictures;
    std::map<std::string, std::string> variables;
    // Screen pattern -> screen.
    std::map<std::string, Nkpromoscreenx> screens;

    // Parses `body` and measures its pictures; false when it is too long, not a JSON object,
    // or its patterns cost too much. Pictures `cache` holds by name are taken from it.
    static bool begin(const std::string& body, kivo::TextureCache& cache, Nkpromoreading& reading);
    // The records, from a reading whose decoded pictures are in `reading.pictures`.
    static void finish(Nkpromoreading& reading, Nkpromodocument& out);
    // Both, with the pictures decoded on `cache`'s workers in between and waited for; false
    // (and `out` untouched) as begin().
    static bool read(const std::string& body, kivo::TextureCache& cache, Nkpromodocument& out);

    // An upper bound on the states of the automaton an ECMAScript pattern compiles to: one a
    // character, class or anchor, a few more a group, alternative or quantifier, and a counted
    // repetition copies what it repeats that many times (as the library's compiler does).
    static std::size_t patterncost(const std::string& pattern);
};
