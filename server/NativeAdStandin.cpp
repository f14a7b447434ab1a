/*
 * Answers an advert request from a small fixed table, as a JSON text. The asked frame id is used
 * in two forms: the raw id picks the advert, and a cleaned copy goes into the impression address.
 * Both kinds of reply carry that address, while the advert's text and landing page are added only
 * on a match.
 */
#include "server/NativeAdStandin.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tinkserver {
namespace {

struct StandinAdvert {
    const char* frame;
    const char* text;
    const char* page;  // under /pages/
};

// The game's documents name these frames.
constexpr StandinAdvert kAdverts[] = {
    {"tinktink-title", "【PR】コインをつなげて遊ぶパズル、友だちにもすすめてね！", "apps.html"},
    {"tinktink-prepare", "【PR】アイテムの使い方はヘルプで確認できます", "help.html"},
};

// Cuts the id to 64 bytes and turns each byte outside letters, digits, '-' and '_' into '_', so "a
// b/c" becomes "a_b_c". A multi-byte character gives one '_' for each of its bytes.
std::string escapedFrame(std::string_view frame) {
    // The id goes back into an address of ours: keep it to the characters that need no escaping.
    std::string out;
    for (char c : frame.substr(0, 64)) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out;
}

}  // namespace

std::string nativeAdReply(const std::string* frameid, std::string_view publicUrl) {
    const std::string frame = frameid ? escapedFrame(*frameid) : std::string();
    const std::string base(publicUrl);
    // Without an id the address simply ends in "?frameid=".
    const std::string impression = base + std::string(kNativeImpressionPath) + "?frameid=" + frame;
    const StandinAdvert* advert = nullptr;
    // The raw id is compared, not the cleaned one, so an id that merely cleans up to a known name
    // gets no advert.
    for (const StandinAdvert& candidate : kAdverts) {
        if (frameid && *frameid == candidate.frame) advert = &candidate;
    }

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("status");
    writer.String(advert ? "ok" : "no_ad");
    writer.Key("imp_url");
    writer.String(impression.c_str());
    if (advert) {
        const std::string landing = base + "/pages/" + advert->page;
        writer.Key("type");
        writer.String("native");
        writer.Key("text");
        writer.String(advert->text);
        writer.Key("landing_url");
        writer.String(landing.c_str());
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace tinkserver
