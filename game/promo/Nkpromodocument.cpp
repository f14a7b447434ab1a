#include "game/promo/Nkpromodocument.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "game/util/Nkkivohelper.h"
#include "game/util/Nkjson.h"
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

int jsonStringOrNumberAsInt(const Json* value) {
    if (!value) return 0;
    if (value->IsString()) return Nkkivohelper::stoi(value->GetString());
    if (value->IsInt()) return value->GetInt();
    double number = value->IsNumber() ? std::trunc(value->GetDouble()) : 0;
    return number > INT_MIN && number < INT_MAX ? static_cast<int>(number) : 0;
}

bool isnumberorstring(const Json* value) { return value && (value->IsNumber() || value->IsString()); }

// The member's text when it is a string within `limit` bytes.
bool readtext(const Json& object, const char* name, std::size_t limit, std::string& out) {
    const Json* value = Nkjson::member(object, name);
    if (!value || !value->IsString() || value->GetStringLength() > limit) return false;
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
    return value->IsString() && std::string(value->GetString()) == "yes";
}

// The array's objects, at most `limit` of them.
std::vector<const Json*> objectsof(const Json& object, const char* name, std::size_t limit) {
    std::vector<const Json*> items;
    const Json* array = Nkjson::member(object, name);
    if (!array || !array->IsArray()) return items;
    for (const Json& item : array->GetArray()) {
        if (items.size() == limit) break;
        if (item.IsObject()) items.push_back(&item);
    }
    return items;
}

// ---- pictures ----

// Pixels per point of the document's pictures.
constexpr float kPicturedensity = 2;

kivo::RefPtr<kivo::Texture2D> decodepicture(const std::string& name, const Json& picture,
                                            kivo::TextureCache& cache) {
    if (kivo::Texture2D* cached = cache.getTextureForKey(name)) return kivo::RefPtr<kivo::Texture2D>(cached);
    const Json* data = Nkjson::member(picture, "data");
    if (!data || !data->IsString() || data->GetStringLength() > kLimits.picturebase64bytes) return {};
    std::vector<uint8_t> bytes;
    if (!kivo::base64Decode({data->GetString(), data->GetStringLength()}, bytes)) return {};
    kivo::RefPtr<kivo::Image> image(new kivo::Image());
    if (!image->initWithImageData(bytes.data(), bytes.size())) return {};
    if (image->getWidth() > kLimits.pictureside || image->getHeight() > kLimits.pictureside) return {};
    kivo::RefPtr<kivo::Texture2D> texture = cache.addImage(image.get(), name);
    // The document's pictures come at the "2x" density for every screen (the server does not
    // vary them by the request's scale): on a "1x" screen they must not come out twice as big.
    if (texture) texture->setContentScale(kPicturedensity);
    return texture;
}

// ---- positions, targets, colours ----

Nkpromopositioningx readposition(const Json* object) {
    Nkpromopositioningx position;
    if (!object || !object->IsObject()) return position;
    int relation = jsonStringOrNumberAsInt(Nkjson::member(*object, "relation"));
    const bool known = relation == Nkrelationx_topleft || relation == Nkrelationx_centre ||
                       relation == Nkrelationx_bottomright || relation == Nkrelationx_topright;
    position.relation = known ? relation : Nkrelationx_bottomleft;
    position.x = jsonStringOrNumberAsDouble(Nkjson::member(*object, "x"));
    position.y = jsonStringOrNumberAsDouble(Nkjson::member(*object, "y"));
    return position;
}

Nkpromonewtargetx readtarget(const Json* object) {
    Nkpromonewtargetx target;
    if (!object || !object->IsObject()) return target;
    const std::string type = textor(*object, "type", 16);
    if (type == "nk") {
        target.kind = Nkpromonewtargetx::Nktargettype_nkapps;
    } else if (type == "app" || type == "url") {
        std::string detail;
        if (!readtext(*object, "target", kLimits.detailbytes, detail)) return target;
        if (type == "app") {
            target.kind = Nkpromonewtargetx::Nktargettype_app;
            target.openoutside = yesflag(*object, "openoutside", false);
        } else if (!detail.empty()) {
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
    for (const char* name : names) {
        if (!isnumberorstring(Nkjson::member(*object, name))) return colour;
    }
    for (int i = 0; i < 4; ++i) *parts[i] = static_cast<float>(jsonStringOrNumberAsDouble(Nkjson::member(*object, names[i])));
    return colour;
}

// ---- items ----

kivo::RefPtr<kivo::Texture2D> picturenamed(const Nkpromodocument& document, const std::string& name) {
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

std::vector<Nkpromobuttonx> readbuttons(const Json& object, const Nkpromodocument& document) {
    std::vector<Nkpromobuttonx> buttons;
    for (const Json* item : objectsof(object, "buttons", kLimits.itemsperlist)) buttons.push_back(readbutton(*item, document));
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

bool readtelop(const Json& object, Nkpromotelopx& telop) {
    for (const char* required : {"pos", "texts", "h", "bgcolor"}) {
        if (!Nkjson::member(object, required)) return false;
    }
    telop.h = jsonStringOrNumberAsInt(Nkjson::member(object, "h"));
    if (telop.h < 1 || telop.h > kLimits.telopheight) return false;
    telop.positioning = readposition(Nkjson::member(object, "pos"));
    telop.bgcolor = readcolour(Nkjson::member(object, "bgcolor"));
    telop.random = yesflag(object, "random", true);
    for (const Json* text : objectsof(object, "texts", kLimits.textspertelop)) telop.texts.push_back(readtickerline(*text));
    return true;
}

// ---- screens ----

Nkpromoscreenx readscreen(const Json& object, const Nkpromodocument& document) {
    Nkpromoscreenx screen;
    screen.buttons = readbuttons(object, document);
    for (const Json* item : objectsof(object, "images", kLimits.itemsperlist)) {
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
        if (isnumberorstring(frametime)) cycle.frametime = static_cast<float>(jsonStringOrNumberAsDouble(frametime));
        // A zero or negative time would switch buttons every frame.
        if (!(cycle.frametime >= kLimits.frametime)) cycle.frametime = kLimits.frametime;
        cycle.buttons = readbuttons(*item, document);
        cycle.setName(textor(*item, "name", kLimits.namebytes));
        screen.cyclebuttons.push_back(std::move(cycle));
    }
    for (const Json* item : objectsof(object, "telops", kLimits.itemsperlist)) {
        Nkpromotelopx telop;
        if (readtelop(*item, telop)) screen.telops.push_back(std::move(telop));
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
            screen.adratios[Nkkivohelper::stoi(slot.name.GetString())] = std::move(set);
        }
    }
    return screen;
}

}  // namespace

// ---- the document ----

bool Nkpromodocument::read(const std::string& body, kivo::TextureCache& cache, Nkpromodocument& out) {
    rapidjson::Document json;
    if (!Nkjson::parse(body, kLimits.documentbytes, json) || !json.IsObject()) return false;
    Nkpromodocument document;

    const Json* pictures = Nkjson::member(json, "images");
    if (pictures && pictures->IsObject()) {
        for (const auto& picture : pictures->GetObject()) {
            if (document.pictures.size() == kLimits.pictures) break;
            if (!picture.value.IsObject() || picture.name.GetStringLength() > kLimits.namebytes) continue;
            std::string name(picture.name.GetString(), picture.name.GetStringLength());
            if (auto texture = decodepicture(name, picture.value, cache)) document.pictures[name] = texture;
        }
    }

    const Json* variables = Nkjson::member(json, "variables");
    if (variables && variables->IsObject()) {
        for (const auto& variable : variables->GetObject()) {
            if (document.variables.size() == kLimits.variables) break;
            if (!variable.value.IsString() || variable.name.GetStringLength() > kLimits.namebytes ||
                variable.value.GetStringLength() > kLimits.variablebytes) {
                continue;
            }
            document.variables[variable.name.GetString()] = variable.value.GetString();
        }
    }

    const Json* screens = Nkjson::member(json, "screens");
    if (screens && screens->IsObject()) {
        for (const auto& screen : screens->GetObject()) {
            if (document.screens.size() == kLimits.screens) break;
            if (!screen.value.IsObject() || screen.name.GetStringLength() > kLimits.patternbytes) continue;
            std::string pattern(screen.name.GetString(), screen.name.GetStringLength());
            document.screens[pattern] = readscreen(screen.value, document);
        }
    }

    out = std::move(document);
    return true;
}
