#pragma once
// Builds the promotion document the game downloads once per run from a hand-written JSON source.
//
// The source is the document itself, with two conveniences for its authors:
//  - a picture under "images" names a file ("file": "banner_1.png") instead of carrying "data";
//    the builder reads it and writes its Base64 text as "data";
//  - "${base}" in any string value becomes the server's public address, so ticker and button
//    targets can point at this server's own pages wherever it runs.
// Comments and trailing commas are allowed in the source; the output is strict JSON.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tinkserver {

struct PromoBuild {
    bool ok = false;
    std::string document;               // the JSON served, when ok
    std::string error;                  // why not, when not ok
    std::vector<std::string> warnings;  // things an author should fix but that do not stop serving
};

// Reads a picture file named by the source; nullopt when it cannot be read.
using PictureReader = std::function<std::optional<std::string>(const std::string& file)>;

PromoBuild buildPromotionDocument(std::string_view source, const PictureReader& readPicture,
                                  std::string_view publicUrl);

// Standard Base64 with padding and without line breaks.
std::string base64Encode(std::string_view bytes);

}  // namespace tinkserver
