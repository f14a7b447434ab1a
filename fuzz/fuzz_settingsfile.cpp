// The settings file on arbitrary bytes: applying it never crashes, an unknown key is named,
// and the request timeouts stay positive and below a day whatever it says.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/util/Appconfig.h"
#include "kivo/io/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kivo::ValueMap settings = kivo::plist::parseMap(std::string_view(reinterpret_cast<const char*>(data), size));
    Appconfig config;
    std::string unknown;
    config.apply(settings, &unknown);
    if (!unknown.empty() && settings.count(unknown) == 0) std::abort();
    for (double seconds : {config.connecttimeout, config.requesttimeout}) {
        if (!(seconds > 0 && seconds < 86400)) std::abort();
    }
    return 0;
}
