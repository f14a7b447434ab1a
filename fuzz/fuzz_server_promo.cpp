// Promotion sources as an author (or a broken editor) might leave them: the builder never
// crashes, and whatever it accepts comes out as strict JSON.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/PromoDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    // Every picture reads as a few bytes except one name, so both paths are taken.
    tinkserver::PictureReader reader = [](const std::string& file) -> std::optional<std::string> {
        if (file == "missing.png") return std::nullopt;
        return std::string("\x89PNG\r\n\x1a\n", 8);
    };
    tinkserver::PromoBuild build = tinkserver::buildPromotionDocument(source, reader, "http://127.0.0.1:8742");
    if (!build.ok) return 0;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(build.document.data(), build.document.size());
    if (doc.HasParseError() || !doc.IsObject()) std::abort();
    return 0;
}
