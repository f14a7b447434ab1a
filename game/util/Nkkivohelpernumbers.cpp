/*
 * Formats and reads numbers through string streams: commafy prints through a stream that carries a
 * grouping locale, and the three readers share one template.
 */
#include "game/util/Nkkivohelpernumbers.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace {

struct comma_numpunct : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The byte value 3, not the digit '3'. The last group size repeats, so one entry covers
    // numbers of any length.
    std::string do_grouping() const override { return "\3"; }
};

const std::locale& commalocale() {
    // The locale owns the facet and deletes it, so the new needs no matching delete.
    static const std::locale locale(std::locale::classic(), new comma_numpunct);
    return locale;
}

template <class T>
T readnumber(const std::string& text) {
    std::istringstream stream(text);
    T value{};
    // Never throws, unlike std::stoi: an int read from "99999999999" becomes 2147483647, the
    // nearest limit.
    stream >> value;
    return value;
}

}  // namespace

std::string Nkkivohelper::commafy(long long number) {
    std::ostringstream stream;
    stream.imbue(commalocale());
    stream << number;
    return stream.str();
}

std::string Nkkivohelper::to_string(int number) { return std::to_string(number); }
std::string Nkkivohelper::to_string(unsigned number) { return std::to_string(number); }

std::string Nkkivohelper::to_string_with_leading_characters(int number, char fill, int width) {
    std::ostringstream stream;
    stream << std::setfill(fill) << std::setw(width) << number;
    return stream.str();
}

int Nkkivohelper::stoi(const std::string& text) { return readnumber<int>(text); }
long Nkkivohelper::stol(const std::string& text) { return readnumber<long>(text); }
double Nkkivohelper::stod(const std::string& text) { return readnumber<double>(text); }
