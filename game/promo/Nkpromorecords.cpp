#include "game/promo/Nkpromorecords.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/util/Nkkivohelper.h"

namespace {

uint8_t componentbyte(float component) {
    // NaN fails both comparisons and ends as 0.
    float scaled = component * 255.0f;
    if (!(scaled > 0)) return 0;
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

}  // namespace

kivo::Color4B Nkpromocolorx::tobytes() const {
    return {componentbyte(r), componentbyte(g), componentbyte(b), componentbyte(a)};
}

namespace {

// The address's scheme in lower case, or "" when the address is too long, holds anything but
// visible ASCII (spaces and control characters would let it read differently to the browser
// than to us), or a web address lacks its "//host".
std::string checkedscheme(const std::string& address) {
    constexpr std::size_t kMaxlength = 2048;
    if (address.size() > kMaxlength) return "";
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return "";
    }
    std::size_t colon = address.find(':');
    if (colon == std::string::npos) return "";
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    const bool web = scheme == "http" || scheme == "https";
    if (web && (address.compare(colon, 3, "://") != 0 || address.size() == colon + 3)) return "";
    return scheme;
}

}  // namespace

bool Nkpromonewtargetx::isWebAddress(const std::string& address) {
    std::string scheme = checkedscheme(address);
    return scheme == "http" || scheme == "https";
}

bool Nkpromonewtargetx::isOpenableAddress(const std::string& address) {
    return isWebAddress(address) || checkedscheme(address) == "market";
}

int Nkpromonewtargetx::advertisingtag(const std::string& detail) {
    double tag = std::trunc(Nkkivohelper::stod(detail));
    // Held to the int range (NaN gives 0) so that the conversion is defined for any text.
    if (!(tag > INT_MIN && tag < INT_MAX)) return 0;
    return static_cast<int>(tag);
}

void Nkpromonewtargetx::open() const {
    Nkosplugin* platform = Nkosplugin::sharedInstance();
    switch (kind) {
        case Nktargettype_nkapps: platform->opennkapps(); break;
        case Nktargettype_url:
            if (isOpenableAddress(_detail)) platform->openurl(_detail);
            break;
        case Nktargettype_app:
            if (isOpenableAddress(_detail)) platform->openapp(_detail, openoutside);
            break;
        case Nktargettype_imobilenative:
            platform->clickimobilenativead(Nkpromonewtargetx::advertisingtag(_detail));
            break;
        case Nktargettype_none: break;
    }
}
