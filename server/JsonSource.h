#pragma once
// The one JSON reader for the server's own sources (configuration, promotion sources, the gacha
// table). Authors' conveniences are allowed: comments and trailing commas. The parse keeps a
// fixed call stack whatever the input, and refuses nesting deeper than kMaxJsonDepth, so that
// the recursive walks done afterwards (rapidjson's writer, our own substitutions) stay shallow.

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace tinkserver {

// No source of ours comes near this; the promotion document nests about six levels.
inline constexpr int kMaxJsonDepth = 64;

// On failure `error` reads "not valid JSON: <reason> at offset N" or names the depth limit.
bool parseJsonSource(std::string_view text, rapidjson::Document& doc, std::string& error);

}  // namespace tinkserver
