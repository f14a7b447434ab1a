// Nkkivohelper, numbers: thousands separators, padded numbers, and reading a number from the
// start of a text as a stream would. No kivo, no game state.
#pragma once

#include <string>

namespace Nkkivohelper {

// 1234567 -> "1,234,567", -1234 -> "-1,234": a ',' between every group of three digits.
std::string commafy(long long number);
std::string to_string(int number);
std::string to_string(unsigned number);
// Right-aligned in `width` characters, padded with `fill` (5, '0', 2 -> "05"); never cut.
std::string to_string_with_leading_characters(int number, char fill, int width);
// Read from the start of the text as a stream would; a text that does not start with a
// number gives 0.
int stoi(const std::string& text);
long stol(const std::string& text);
double stod(const std::string& text);

}  // namespace Nkkivohelper
