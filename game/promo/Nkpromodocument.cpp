/*
 * Turns the promotion document's JSON into textures, variables and screens, with a cap on what
 * each step may cost. The first phase parses the text, prices the screen patterns and measures the
 * pictures without decoding them. Once textures exist for the pictures, the second phase builds
 * the records, looking up each picture by name. The helpers between them read one kind of record
 * each and fall back to defaults for missing or unusable members, so a bad item rarely affects its
 * neighbours. One budget object passes through all the screens and shrinks as they are read, which
 * makes the document's order decide what is kept.
 */
#include "game/promo/Nkpromodocument.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <vector>

#include "game/util/Nkjson.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/io/Codec.h"
#include "kivo/io/Image.h"
#include "kivo/render/TextureCache.h"

// Sections: numbers and texts · pictures · positions, targets, colours · items · screens ·
// the document.

namespace {

using Json = rapidjson::Value;
constexpr const Nkpromolimits& kLimits = Nkpromodocument::kLimits;

// ---- numbers and texts ----

double jsonStringOrNumberAsDouble(const Json* value) {
    if (!value) return 0;
    if (value->IsNumber()) return value->GetDouble();
    if (value->IsString()) return Nkkivohelper::stod(value->GetString());
    return 0;
}

// Fractions are dropped, so 7.9 gives 7 and -7.9 gives -7. A number too large for an int, such as
// 1e12, gives 0, because casting it would be undefined behaviour. Strings take the helper's
// conversion instead of this range test.
int jsonStringOrNumberAsInt(const Json* value) {
    if (!value) return 0;
    if (value->IsString()) return Nkkivohelper::stoi(value->GetString());
    if (value->IsInt()) return value->GetInt();
    double number = value->IsNumber() ? std::trunc(value->GetDouble()) : 0;
    return number > INT_MIN && number < INT_MAX ? static_cast<int>(number) : 0;
}

// The conversions above give 0 both for a real zero and for a missing value; callers that must
// tell the two apart ask here first.
bool isnumberorstring(const Json* value) { return value && (value->IsNumber() || value->IsString()); }

// The member's text when it is a string within `limit` bytes.
bool readtext(const Json& object, const char* name, std::size_t limit, std::string& out) {
    const Json* value = Nkjson::member(object, name);
    // Text over the limit is refused, not cut short, and `out` keeps what it held. textor() relies
    // on that to return an empty string for every refusal.
    if (!value || !value->IsString() || value->GetStringLength() > limit) return false;
    // Assigning with the explicit length keeps text that follows an embedded NUL.
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

std::string textor(const Json& object, const char* name, std::size_t limit) {
    std::string text;
    readtext(object, name, limit, text);
    return text;
}

// "yes" is true; a missing member gives `missing`; any other value false.
bool yesflag(const Json& object, const char* name, bool missing) {
    const Json* value = Nkjson::member(object, name);
    if (!value) return missing;
    // The JSON literal true is not a string, so it reads as false here; a document has to send the
    // text "yes".
    return value->IsString() && std::string(value->GetString()) == "yes";
}

// The array's objects, at most `limit` of them.
std::vector<const Json*> objectsof(const Json& object, const char* name, std::size_t limit) {
    // The pointers lead into the parsed JSON, so they hold only while that document lives and is
    // not modified.
    std::vector<const Json*> items;
    const Json* array = Nkjson::member(object, name);
    if (!array || !array->IsArray()) return items;
    for (const Json& item : array->GetArray()) {
        // The limit counts objects kept, not array entries: numbers or nulls in between are passed
        // over without using it up.
        if (items.size() == limit) break;
        if (item.IsObject()) items.push_back(&item);
    }
    return items;
}

// ---- pictures ----

// The picture's PNG bytes when its "data" is Base64 within the limit and its header gives a
// size within the side limit; its pixel count in `pixels`.
std::shared_ptr<const std::vector<uint8_t>> measuredpicture(const Json& picture, std::size_t& pixels) {
    const Json* data = Nkjson::member(picture, "data");
    // Testing the encoded length first bounds the memory the decoding below can take.
    if (!data || !data->IsString() || data->GetStringLength() > kLimits.picturebase64bytes) return {};
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (!kivo::base64Decode({data->GetString(), data->GetStringLength()}, *bytes)) return {};
    int width = 0, height = 0;
    if (!kivo::Image::readPNGSize(bytes->data(), bytes->size(), &width, &height)) return {};
    // A picture exactly at the limit passes: 2048 x 2048 is 4,194,304 pixels. That is more than
    // the whole document's 2,908,160, so begin() still turns it away.
    if (width > kLimits.pictureside || height > kLimits.pictureside) return {};
    pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return bytes;
}

// ---- positions, targets, colours ----

Nkpromopositioningx readposition(const Json* object) {
    Nkpromopositioningx position;
    // Two different defaults apply: with no position object the result is the centre with a zero
    // offset, while an object lacking a usable "relation" reads it as 0 and ends at bottom left.
    if (!object || !object->IsObject()) return position;
    // Any number the document sends reads as one of the five, bottom left when unknown.
    auto relation = static_cast<Nkrelationx>(jsonStringOrNumberAsInt(Nkjson::member(*object, "relation")));
    const bool known = relation == Nkrelationx::Nkrelationx_topleft || relation == Nkrelationx::Nkrelationx_centre ||
                       relation == Nkrelationx::Nkrelationx_bottomright ||
                       relation == Nkrelationx::Nkrelationx_topright;
    position.relation = known ? relation : Nkrelationx::Nkrelationx_bottomleft;
    position.x = jsonStringOrNumberAsDouble(Nkjson::member(*object, "x"));
    position.y = jsonStringOrNumberAsDouble(Nkjson::member(*object, "y"));
    return position;
}

// Every early return leaves the kind at none, which makes open() do nothing. The address is not
// checked here; open() does that when the target is used.
Nkpromonewtargetx readtarget(const Json* object) {
    Nkpromonewtargetx target;
    if (!object || !object->IsObject()) return target;
    const std::string type = textor(*object, "type", 16);
    if (type == "nk") {
        target.kind = Nkpromonewtargetx::Nktargettype_nkapps;
    } else if (type == "app" || type == "url") {
        std::string detail;
        // A missing or overlong "target" is refused before the kind is set, so no target carries a
        // kind without the text that was meant for it.
        if (!readtext(*object, "target", kLimits.detailbytes, detail)) return target;
        if (type == "app") {
            target.kind = Nkpromonewtargetx::Nktargettype_app;
            target.openoutside = yesflag(*object, "openoutside", false);
        } else if (!detail.empty()) {
            // An empty address leaves a url target at none, whereas an app target keeps its kind
            // even with an empty detail.
            target.kind = Nkpromonewtargetx::Nktargettype_url;
        }
        target._detail = std::move(detail);
    }
    return target;
}

Nkpromocolorx readcolour(const Json* object) {
    Nkpromocolorx colour;
    if (!object || !object->IsObject()) return colour;
    float* parts[] = {&colour.r, &colour.g, &colour.b, &colour.a};
    const char* names[] = {"r", "g", "b", "a"};
    // All four components are checked before any is written, so a partial colour never mixes with
    // the defaults: r, g and b of 1 without an "a" give opaque black, not white. Values outside 0
    // to 1 are stored as they come and are held to range in tobytes().
    for (const char* name : names) {
        if (!isnumberorstring(Nkjson::member(*object, name))) return colour;
    }
    for (int i = 0; i < 4; ++i)
        *parts[i] = static_cast<float>(jsonStringOrNumberAsDouble(Nkjson::member(*object, names[i])));
    return colour;
}

// ---- items ----

kivo::RefPtr<kivo::Texture2D> picturenamed(const Nkpromodocument& document, const std::string& name) {
    // An unknown name gives an empty reference, so a button or image whose picture was refused is
    // still built, without a texture. The map must be filled before any screen is read.
    auto found = document.pictures.find(name);
    return found == document.pictures.end() ? kivo::RefPtr<kivo::Texture2D>() : found->second;
}

Nkpromobuttonx readbutton(const Json& object, const Nkpromodocument& document) {
    Nkpromobuttonx button;
    button.off = picturenamed(document, textor(object, "off", kLimits.namebytes));
    button.on = picturenamed(document, textor(object, "on", kLimits.namebytes));
    button.positioning = readposition(Nkjson::member(object, "pos"));
    button.target = readtarget(Nkjson::member(object, "target"));
    button.setName(textor(object, "name", kLimits.namebytes));
    return button;
}

// What is left of the document's budgets as its screens are read, in document order: every
// screen may match one name, so together they make what one scene builds.
struct Budget {
    // Shared by buttons, including those inside cycles, images and ticker bands.
    std::size_t items = kLimits.items;
    std::size_t lines = kLimits.tickerlines;

    // At most `limit` more of `left`, taken from it.
    static std::size_t take(std::size_t& left, std::size_t limit, std::size_t wanted) {
        // With 10 left, a limit of 32 and 20 wanted, this grants 10 and leaves 0; later calls then
        // get 0. The result never exceeds `wanted`, so callers can resize their lists to it
        // without growing them with null pointers.
        const std::size_t taken = std::min({left, limit, wanted});
        left -= taken;
        return taken;
    }
};

std::vector<Nkpromobuttonx> readbuttons(const Json& object, const Nkpromodocument& document, Budget& budget) {
    std::vector<Nkpromobuttonx> buttons;
    std::vector<const Json*> items = objectsof(object, "buttons", kLimits.itemsperlist);
    items.resize(Budget::take(budget.items, kLimits.itemsperlist, items.size()));
    for (const Json* item : items) buttons.push_back(readbutton(*item, document));
    return buttons;
}

Nkpromotextoftelopx readtickerline(const Json& object) {
    Nkpromotextoftelopx line;
    std::string text;
    const Json* speed = Nkjson::member(object, "pps");
    const Json* colour = Nkjson::member(object, "textcolor");
    // Without all three the line stays blank, and the band passes over it.
    if (!readtext(object, "string", kLimits.textbytes, text) || !isnumberorstring(speed) || !colour) return line;
    line.text = std::move(text);
    line.speed = static_cast<float>(jsonStringOrNumberAsDouble(speed));
    line.colour = readcolour(colour);
    line.target = readtarget(Nkjson::member(object, "target"));
    return line;
}

bool readtelop(const Json& object, Nkpromotelopx& telop, Budget& budget) {
    for (const char* required : {"pos", "texts", "h", "bgcolor"}) {
        if (!Nkjson::member(object, required)) return false;
    }
    telop.h = jsonStringOrNumberAsInt(Nkjson::member(object, "h"));
    // Heights 1 to 64 pass. Refusing here, before lines are taken from the budget, means a
    // rejected band costs the later ones nothing.
    if (telop.h < 1 || telop.h > kLimits.telopheight) return false;
    telop.positioning = readposition(Nkjson::member(object, "pos"));
    telop.bgcolor = readcolour(Nkjson::member(object, "bgcolor"));
    telop.random = yesflag(object, "random", true);
    std::vector<const Json*> texts = objectsof(object, "texts", kLimits.textspertelop);
    // One band may use all 32 lines of the document. Bands after it are still accepted, with no
    // texts.
    texts.resize(Budget::take(budget.lines, kLimits.textspertelop, texts.size()));
    for (const Json* text : texts) telop.texts.push_back(readtickerline(*text));
    return true;
}

// ---- screens ----

Nkpromoscreenx readscreen(const Json& object, const Nkpromodocument& document, Budget& budget) {
    Nkpromoscreenx screen;
    // The order of reading decides who gets the remaining items: buttons, then images, cycles'
    // buttons and bands. Screens with 32 buttons and 32 images use 64 items each, so four of them
    // exhaust the 256 and a fifth gets none.
    screen.buttons = readbuttons(object, document, budget);
    std::vector<const Json*> images = objectsof(object, "images", kLimits.itemsperlist);
    images.resize(Budget::take(budget.items, kLimits.itemsperlist, images.size()));
    for (const Json* item : images) {
        Nkpromoimagex image;
        image.texture = picturenamed(document, textor(*item, "image", kLimits.namebytes));
        image.positioning = readposition(Nkjson::member(*item, "pos"));
        image.blink = yesflag(*item, "blink", false);
        screen.images.push_back(std::move(image));
    }
    for (const Json* item : objectsof(object, "cyclebuttons", kLimits.itemsperlist)) {
        const Json* frametime = Nkjson::member(*item, "frametime");
        if (!frametime || !Nkjson::member(*item, "buttons")) continue;
        Nkpromocyclebuttonx cycle;
        // A "frametime" that is neither number nor string keeps the record's default of 5 seconds.
        if (isnumberorstring(frametime)) cycle.frametime = static_cast<float>(jsonStringOrNumberAsDouble(frametime));
        // A zero or negative time would switch buttons every frame.
        if (!(cycle.frametime >= kLimits.frametime)) cycle.frametime = kLimits.frametime;
        // The cycle itself costs no item, only its buttons do; with the budget spent it is kept
        // with an empty list.
        cycle.buttons = readbuttons(*item, document, budget);
        cycle.setName(textor(*item, "name", kLimits.namebytes));
        screen.cyclebuttons.push_back(std::move(cycle));
    }
    for (const Json* item : objectsof(object, "telops", kLimits.itemsperlist)) {
        // Stopping before readtelop() matters because that call would take ticker lines for a band
        // that could not be kept.
        if (budget.items == 0) break;
        Nkpromotelopx telop;
        if (readtelop(*item, telop, budget)) {
            // Charged after the band is accepted, so a refused one uses no item.
            --budget.items;
            screen.telops.push_back(std::move(telop));
        }
    }
    const Json* adratios = Nkjson::member(object, "adratios");
    if (adratios && adratios->IsObject()) {
        for (const auto& slot : adratios->GetObject()) {
            if (screen.adratios.size() == kLimits.itemsperlist) break;
            if (!slot.value.IsObject()) continue;
            Nkadset set;
            for (const auto& weight : slot.value.GetObject()) {
                if (set.size() == kLimits.itemsperlist) break;
                auto type = static_cast<NKAdtype>(Nkkivohelper::stoi(weight.name.GetString()));
                // A negative weight would break the running sum of the weighted draw.
                set[type] = std::max(0, jsonStringOrNumberAsInt(&weight.value));
            }
            // Slot names become ints here, so names that convert to the same number share one
            // entry and the later set replaces the earlier one whole.
            screen.adratios[Nkkivohelper::stoi(slot.name.GetString())] = std::move(set);
        }
    }
    return screen;
}

}  // namespace

// ---- the document ----

std::size_t Nkpromodocument::patterncost(const std::string& pattern) {
    // Saturating, so that nested counts cannot wrap around to a small number.
    // Far past any limit, and small enough that the sum of two saturated costs still fits in a
    // 32-bit size_t (the browser build's).
    static constexpr std::size_t kHuge = std::size_t{1} << 30;
    auto add = [](std::size_t a, std::size_t b) { return std::min(kHuge, a + b); };
    // Dividing first detects the overflow without performing it; a zero count gives zero.
    auto times = [](std::size_t a, std::size_t b) { return b != 0 && a > kHuge / b ? kHuge : a * b; };
    struct Level {
        std::size_t total = 0;
        std::size_t last = 0;  // the last atom's cost, for the quantifier that may follow
    };
    // A stack with the whole pattern at the bottom and one level for each group still open. Each
    // level's `total` includes its `last`, which the repetition branch depends on when it
    // subtracts.
    std::vector<Level> levels(1);
    const std::size_t n = pattern.size();
    for (std::size_t i = 0; i < n; ++i) {
        Level& level = levels.back();
        auto atom = [&level, &add](std::size_t cost) {
            level.total = add(level.total, cost);
            level.last = cost;
        };
        const char c = pattern[i];
        if (c == '\\') {
            // The escaped character is skipped so that an escaped bracket or star is not taken for
            // syntax. Longer escapes have their remaining characters counted as atoms, which only
            // raises the estimate.
            ++i;
            atom(1);
        } else if (c == '[') {
            // A class is one state however long; ']' right after '[' or '[^' is a member.
            std::size_t j = i + 1;
            if (j < n && pattern[j] == '^') ++j;
            if (j < n && pattern[j] == ']') ++j;
            while (j < n && pattern[j] != ']') j += pattern[j] == '\\' ? 2 : 1;
            // An unclosed class swallows the rest of the pattern; the min is needed because
            // skipping an escape can carry j one past the end.
            i = std::min(j, n);
            atom(1);
        } else if (c == '(') {
            // Growing the vector may move its elements, so `level` must not be used after this in
            // the same pass.
            levels.emplace_back();
        } else if (c == ')' && levels.size() > 1) {
            // The group's cost becomes a single atom of the level outside: (ab) is 2 + 2 = 4. A
            // ')' with no open group falls through to the last branch and counts as a character.
            const std::size_t group = add(levels.back().total, 2);
            levels.pop_back();
            Level& outer = levels.back();
            outer.total = add(outer.total, group);
            outer.last = group;
        } else if (c == '|') {
            level.total = add(level.total, 2);
            // Nothing precedes a quantifier placed directly after '|', so there is no cost for it
            // to multiply.
            level.last = 0;
        } else if (c == '*' || c == '+' || c == '?') {
            level.total = add(level.total, 2);
        } else if (c == '{') {
            // {n}, {n,} or {n,m}: the atom again up to max(n, m) times (n + 1 when open).
            std::size_t j = i + 1, low = 0, high = 0;
            bool digits = false, comma = false, highdigits = false;
            for (; j < n && std::isdigit(static_cast<unsigned char>(pattern[j])); ++j, digits = true)
                low = std::min(kHuge, low * 10 + static_cast<std::size_t>(pattern[j] - '0'));
            if (j < n && pattern[j] == ',') {
                comma = true;
                for (++j; j < n && std::isdigit(static_cast<unsigned char>(pattern[j])); ++j, highdigits = true)
                    high = std::min(kHuge, high * 10 + static_cast<std::size_t>(pattern[j] - '0'));
            }
            // A brace that does not form a count is priced as a plain character, and scanning
            // resumes right after it.
            if (!digits || j >= n || pattern[j] != '}') {
                atom(1);
                continue;
            }
            const std::size_t count = !comma ? low : highdigits ? std::max(low, high) : add(low, 1);
            const std::size_t repeated = times(level.last, count);
            // The atom's single cost is replaced by the repeated one. For (ab){2,5}, the group's 4
            // times 5 is 20, plus 2 makes 22. Nesting multiplies: (a{200}){200} goes 202, 204,
            // 40,800 and ends at 40,802, past the 16,384 allowed.
            level.total = add(add(level.total - level.last, repeated), 2);
            level.last = repeated;
            i = j;
        } else {
            atom(1);
        }
    }
    // Groups left open count as closed.
    while (levels.size() > 1) {
        // Folding from the innermost outwards keeps the contents of open groups in the result:
        // "((a" costs 1, then 3, then 5.
        const std::size_t group = add(levels.back().total, 2);
        levels.pop_back();
        levels.back().total = add(levels.back().total, group);
    }
    return levels.back().total;
}

bool Nkpromodocument::begin(const std::string& body, kivo::TextureCache& cache, Nkpromoreading& reading) {
    rapidjson::Document& json = reading.json;
    // On a false return `reading` may already hold parsed data, so it should not be passed to
    // finish().
    if (!Nkjson::parse(body, kLimits.documentbytes, json) || !json.IsObject()) return false;

    // Patterns first: a document refused whole is not worth decoding a picture of. Only the
    // patterns the screens' reading below keeps count.
    const Json* screens = Nkjson::member(json, "screens");
    if (screens && screens->IsObject()) {
        std::size_t states = 0, counted = 0;
        for (const auto& screen : screens->GetObject()) {
            if (counted == kLimits.screens) break;
            if (!screen.value.IsObject() || screen.name.GetStringLength() > kLimits.patternbytes) continue;
            ++counted;
            states += patterncost(std::string(screen.name.GetString(), screen.name.GetStringLength()));
            // Checked after each addition, so the sum stops growing long before it could wrap,
            // even when a pattern's cost is saturated. Sixty-four plain names of 128 characters
            // cost 8,192, half the allowance.
            if (states > kLimits.patternstates) return false;
        }
    }

    const Json* pictures = Nkjson::member(json, "images");
    if (pictures && pictures->IsObject()) {
        std::size_t kept = 0, pixels = 0;
        for (const auto& picture : pictures->GetObject()) {
            if (kept == kLimits.pictures) break;
            if (!picture.value.IsObject() || picture.name.GetStringLength() > kLimits.namebytes) continue;
            std::string name(picture.name.GetString(), picture.name.GetStringLength());
            if (reading.pictures.count(name)) continue;
            // A texture already cached under this name is used without looking at the document's
            // data. It counts towards the number of pictures but not towards the pixels.
            if (kivo::Texture2D* cached = cache.getTextureForKey(name)) {
                reading.pictures[name] = kivo::RefPtr<kivo::Texture2D>(cached);
                ++kept;
                continue;
            }
            std::size_t size = 0;
            auto bytes = measuredpicture(picture.value, size);
            // `pixels` never exceeds the limit, so the subtraction cannot wrap. Skipping rather
            // than stopping lets smaller pictures still fit: after two of 1024 x 1024, 811,008
            // pixels remain, so a third is refused but a later 512 x 512 is accepted.
            if (!bytes || size > kLimits.picturepixels - pixels) continue;
            // A name the document gives twice is decoded once, the first time.
            if (std::any_of(reading.todecode.begin(), reading.todecode.end(),
                            [&name](const auto& entry) { return entry.first == name; }))
                continue;
            pixels += size;
            ++kept;
            reading.todecode.emplace_back(std::move(name), std::move(bytes));
        }
    }
    return true;
}

// Uses up the reading: its pictures are moved out, so it serves for one call.
void Nkpromodocument::finish(Nkpromoreading& reading, Nkpromodocument& out) {
    const rapidjson::Document& json = reading.json;
    Nkpromodocument document;
    // Must come before the screens, because readscreen() resolves picture names against this map
    // as it goes.
    document.pictures = std::move(reading.pictures);

    const Json* variables = Nkjson::member(json, "variables");
    if (variables && variables->IsObject()) {
        for (const auto& variable : variables->GetObject()) {
            if (document.variables.size() == kLimits.variables) break;
            if (!variable.value.IsString() || variable.name.GetStringLength() > kLimits.namebytes ||
                variable.value.GetStringLength() > kLimits.variablebytes) {
                continue;
            }
            // A repeated name overwrites the earlier value, and the limit above counts distinct
            // names.
            document.variables[variable.name.GetString()] = variable.value.GetString();
        }
    }

    const Json* screens = Nkjson::member(json, "screens");
    if (screens && screens->IsObject()) {
        // Created once, outside the loop, so that all screens draw on the same allowance.
        Budget budget;
        for (const auto& screen : screens->GetObject()) {
            if (document.screens.size() == kLimits.screens) break;
            if (!screen.value.IsObject() || screen.name.GetStringLength() > kLimits.patternbytes) continue;
            std::string pattern(screen.name.GetString(), screen.name.GetStringLength());
            // The map sorts screens by pattern, but the budget is spent in document order. A
            // repeated pattern replaces the earlier screen, whose share of the budget is not given
            // back.
            document.screens[pattern] = readscreen(screen.value, document, budget);
        }
    }
    // The records are built aside and moved in at the end, so whatever `out` held before is
    // replaced as a whole, not merged.
    out = std::move(document);
}

bool Nkpromodocument::read(const std::string& body, kivo::TextureCache& cache, Nkpromodocument& out) {
    Nkpromoreading reading;
    if (!begin(body, cache, reading)) return false;
    // Blocks the calling thread until the decoding is done. Callers that cannot wait run begin()
    // and finish() themselves and fill `reading.pictures` in between.
    cache.prefetchImageData(reading.todecode, kivo::DecodePace::urgent);
    cache.waitForPrefetch();
    for (const auto& [name, bytes] : reading.todecode) {
        bool done = false;
        // A picture that yields no texture is left out of the map, so records naming it get an
        // empty reference while the rest of the document still loads.
        if (auto texture = cache.addDecodedImage(name, &done)) reading.pictures[name] = texture;
    }
    finish(reading, out);
    return true;
}
