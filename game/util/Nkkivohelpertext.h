// Nkkivohelper, texts: cutting a text into pieces, joining pieces, and escaping a text for a
// query. No kivo, no game state.
#pragma once

#include <string>
#include <vector>

namespace Nkkivohelper {

// Appends the pieces of `text` cut at each `delimiter` to `list` and returns it. An empty
// text gives no piece. With max >= 2 the rest of the text after max - 1 pieces becomes the
// last piece; 0 means no limit.
std::vector<std::string>& split(const std::string& text, char delimiter, std::vector<std::string>& list, int max = 0);
std::vector<std::string> split(const std::string& text, char delimiter, int max = 0);
std::string implode(const std::vector<std::string>& list, const std::string& separator);
// `text` as a query value: every byte but letters, digits and "-._~" as %XX.
std::string urlescape(const std::string& text);

}  // namespace Nkkivohelper
