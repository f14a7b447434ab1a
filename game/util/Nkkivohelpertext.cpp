/*
 * Cuts and joins texts and percent-encodes them byte by byte. Both split forms share one loop over
 * a string stream; the second only supplies a fresh list.
 */
#include "game/util/Nkkivohelpertext.h"

#include <iterator>
#include <sstream>
#include <string>

std::string Nkkivohelper::urlescape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            // Where char is signed, a byte above 127 would be negative and index before kHex; as
            // unsigned, 0xE9 gives "%E9".
            auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::vector<std::string>& Nkkivohelper::split(const std::string& text, char delimiter, std::vector<std::string>& list,
                                              int max) {
    std::istringstream stream(text);
    std::string piece;
    int taken = 0;
    while (true) {
        // A max of 1 also means no limit. With max 3, "a,b,c,d" gives "a", "b" and "c,d".
        if (max >= 2 && taken == max - 1) {
            // The whole rest: a getline without a delimiter would stop at a line break.
            if (stream.peek() != std::char_traits<char>::eof())
                list.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
            break;
        }
        // Neighbouring delimiters give an empty piece, but a trailing one does not: "a,,b," gives
        // "a", "" and "b".
        if (!std::getline(stream, piece, delimiter)) break;
        list.push_back(piece);
        ++taken;
    }
    return list;
}

std::vector<std::string> Nkkivohelper::split(const std::string& text, char delimiter, int max) {
    std::vector<std::string> list;
    split(text, delimiter, list, max);
    return list;
}

std::string Nkkivohelper::implode(const std::vector<std::string>& list, const std::string& separator) {
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i) {
        // Empty entries still get their separators; an empty list gives an empty text.
        if (i > 0) joined += separator;
        joined += list[i];
    }
    return joined;
}
