/*
 * Turns an author's JSON source into the finished promotion text. The source is parsed into a
 * tree, which is changed in place: addresses are filled in first, then picture files are read and
 * embedded. After that the shape of the main sections is checked, the screens are searched for
 * likely mistakes, and the tree is written out. Errors stop the build and leave `ok` false, while
 * warnings are only collected beside the result.
 */
#include "server/PromoDocument.h"

#include <set>

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "server/JsonSource.h"

namespace tinkserver {
namespace {

using rapidjson::Value;

// Visits the whole tree and rewrites string values only; member names stay as they are. The
// recursion is as deep as the document, which the parser has already limited.
void substituteBase(Value& value, std::string_view publicUrl, rapidjson::Document::AllocatorType& alloc) {
    if (value.IsString()) {
        std::string text(value.GetString(), value.GetStringLength());
        static constexpr std::string_view kMarker = "${base}";
        size_t at = text.find(kMarker);
        if (at == std::string::npos) return;
        // The search goes on behind the inserted address, so an address that itself held the
        // marker would not be expanded again and the loop still ends.
        for (; at != std::string::npos; at = text.find(kMarker, at + publicUrl.size())) {
            text.replace(at, kMarker.size(), publicUrl);
        }
        // The text is a local string, so its bytes are copied into the document's own allocator to
        // outlive this call.
        value.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), alloc);
    } else if (value.IsArray()) {
        for (auto& item : value.GetArray()) substituteBase(item, publicUrl, alloc);
    } else if (value.IsObject()) {
        for (auto& member : value.GetObject()) substituteBase(member.value, publicUrl, alloc);
    }
}

// Author mistakes the game would silently swallow: pictures named but not carried, and entries
// its reader skips for a missing member.
void checkScreens(const Value& screens, const std::set<std::string>& pictures, std::vector<std::string>& warnings) {
    // A member that is absent gives no warning here. One that is present must be a string naming a
    // picture from the collected set.
    auto checkPicture = [&](const Value& item, const char* key, const std::string& where) {
        if (!item.IsObject() || !item.HasMember(key)) return;
        const Value& name = item[key];
        if (!name.IsString() || !pictures.count(name.GetString())) {
            warnings.push_back(where + ": \"" + key + "\" names no picture of \"images\"");
        }
    };
    // Serves a screen and a cycle button alike, since both hold a "buttons" array of the same
    // form.
    auto checkButtons = [&](const Value& owner, const std::string& where) {
        if (!owner.IsObject() || !owner.HasMember("buttons") || !owner["buttons"].IsArray()) return;
        for (const auto& button : owner["buttons"].GetArray()) {
            checkPicture(button, "off", where + " button");
            checkPicture(button, "on", where + " button");
        }
    };
    // The caller must have made sure that this is an object, as GetObject requires one. A screen
    // that is not an object is passed over without a warning.
    for (const auto& screen : screens.GetObject()) {
        if (!screen.value.IsObject()) continue;
        std::string where = std::string("screen ") + screen.name.GetString();
        checkButtons(screen.value, where);
        if (screen.value.HasMember("cyclebuttons") && screen.value["cyclebuttons"].IsArray()) {
            for (const auto& cycle : screen.value["cyclebuttons"].GetArray()) {
                if (!cycle.IsObject() || !cycle.HasMember("frametime") || !cycle.HasMember("buttons")) {
                    warnings.push_back(where + ": a cycle button without \"frametime\" and \"buttons\"");
                    // Such an entry gets this one warning, and its buttons are not looked at.
                    continue;
                }
                checkButtons(cycle, where + " cycle");
            }
        }
        if (screen.value.HasMember("images") && screen.value["images"].IsArray()) {
            for (const auto& image : screen.value["images"].GetArray()) {
                checkPicture(image, "image", where + " image");
            }
        }
        if (screen.value.HasMember("telops") && screen.value["telops"].IsArray()) {
            for (const auto& telop : screen.value["telops"].GetArray()) {
                if (!telop.IsObject() || !telop.HasMember("pos") || !telop.HasMember("texts") ||
                    !telop.HasMember("h") || !telop.HasMember("bgcolor")) {
                    warnings.push_back(where + ": a ticker without \"pos\", \"texts\", \"h\" and \"bgcolor\"");
                }
            }
        }
    }
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    // Every started group of 3 bytes becomes 4 characters, and one more byte is needed for the
    // null that EVP_EncodeBlock writes at the end. For 4 bytes that is 4 * 2 + 1 = 9.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned count leaves out the closing null, so this cuts it off: 9 becomes 8 in the
    // example above, and empty input gives an empty string.
    out.resize(static_cast<size_t>(written));
    return out;
}

// Each early return leaves `ok` false with the reason in `error`; `ok` is set only once the
// complete text is in `document`.
PromoBuild buildPromotionDocument(std::string_view source, const PictureReader& readPicture,
                                  std::string_view publicUrl) {
    PromoBuild build;
    rapidjson::Document doc;
    if (!parseJsonSource(source, doc, build.error)) return build;
    if (!doc.IsObject()) {
        build.error = "the source must be a JSON object";
        return build;
    }
    auto& alloc = doc.GetAllocator();
    // Done before the pictures are read, so a "file" name may use the marker too, and the long
    // Base64 texts added later need not be searched.
    substituteBase(doc, publicUrl, alloc);

    // Collects the names that the screens may refer to. Without an "images" member it stays empty,
    // and every picture a screen names gives a warning.
    std::set<std::string> pictures;
    if (doc.HasMember("images")) {
        Value& images = doc["images"];
        if (!images.IsObject()) {
            build.error = "\"images\" must be an object";
            return build;
        }
        for (auto& image : images.GetObject()) {
            std::string name = image.name.GetString();
            if (!image.value.IsObject()) {
                build.error = "picture \"" + name + "\" must be an object";
                return build;
            }
            // When a picture has both members, "file" wins and the old "data" is replaced.
            if (image.value.HasMember("file")) {
                const Value& file = image.value["file"];
                if (!file.IsString()) {
                    build.error = "picture \"" + name + "\": \"file\" must be a string";
                    return build;
                }
                std::optional<std::string> bytes = readPicture(file.GetString());
                if (!bytes) {
                    build.error = "picture \"" + name + "\": cannot read " + file.GetString();
                    return build;
                }
                std::string data = base64Encode(*bytes);
                // `file` refers into this object, so it must not be used once members are removed.
                // The old "data" has to go as well, because AddMember does not replace and would
                // leave two members of that name.
                image.value.RemoveMember("file");
                image.value.RemoveMember("data");
                image.value.AddMember("data", Value(data.data(), static_cast<rapidjson::SizeType>(data.size()), alloc),
                                      alloc);
            } else if (!image.value.HasMember("data") || !image.value["data"].IsString()) {
                build.error = "picture \"" + name + "\" needs \"file\" or \"data\"";
                return build;
            }
            pictures.insert(name);
        }
    }
    // Both sections are optional, but the GetObject calls further on, here and in checkScreens,
    // rely on them being objects when present.
    for (const char* section : {"variables", "screens"}) {
        if (doc.HasMember(section) && !doc[section].IsObject()) {
            build.error = std::string("\"") + section + "\" must be an object";
            return build;
        }
    }
    if (doc.HasMember("variables")) {
        for (const auto& variable : doc["variables"].GetObject()) {
            if (!variable.value.IsString()) {
                build.error = std::string("variable \"") + variable.name.GetString() +
                              "\" must be a string (the game reads variables as text)";
                return build;
            }
        }
    }
    // Runs after the pictures have been collected, because it compares names against the full set.
    // Its findings do not stop the build.
    if (doc.HasMember("screens")) checkScreens(doc["screens"], pictures, build.warnings);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The writer stops at a value JSON cannot hold (a number read as infinity, say) and leaves
    // the text cut short there; serving that would cost every game its promotion.
    if (!doc.Accept(writer) || !writer.IsComplete()) {
        build.error = "the document cannot be written as JSON (a number out of range?)";
        return build;
    }
    build.document.assign(buffer.GetString(), buffer.GetSize());
    build.ok = true;
    return build;
}

}  // namespace tinkserver
