// Stateless helpers used all over the game: number and text formatting and parsing; node layout,
// blinking and the falling-snack decoration (declared with the scene helpers below).
#pragma once

#include <string>
#include <vector>

class Nkkivohelper {
public:
    // 1234567 -> "1,234,567", -1234 -> "-1,234": a ',' between every group of three digits.
    static std::string commafy(long long number);
    static std::string to_string(int number);
    static std::string to_string(unsigned number);
    // Right-aligned in `width` characters, padded with `fill` (5, '0', 2 -> "05"); never cut.
    static std::string to_string_with_leading_characters(int number, char fill, int width);
    // Read from the start of the text as a stream would; a text that does not start with a
    // number gives 0.
    static int stoi(const std::string& text);
    static long stol(const std::string& text);
    static double stod(const std::string& text);
    // Appends the pieces of `text` cut at each `delimiter` to `list` and returns it. An empty
    // text gives no piece. With max >= 2 the rest of the text after max - 1 pieces becomes the
    // last piece; 0 means no limit.
    static std::vector<std::string>& split(const std::string& text, char delimiter,
                                           std::vector<std::string>& list, int max = 0);
    static std::vector<std::string> split(const std::string& text, char delimiter, int max = 0);
    static std::string implode(const std::vector<std::string>& list, const std::string& separator);
};
