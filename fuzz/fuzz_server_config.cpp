// The server's JSON configuration file: the reader never crashes, says why when it refuses,
// and what it accepts stays inside the ranges the server relies on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tinkserver::ServerOptions options;
    std::string error;
    if (!tinkserver::applyConfigText(text, options, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    bool sane = options.port >= 0 && options.port <= 65535 && options.threads >= 1 && options.timeoutSeconds >= 1 &&
                options.reloadMilliseconds >= 50;
    for (const auto& [app, version] : options.versions) {
        sane = sane && app >= 0 && tinkserver::isComparableVersion(version);
        if (app == tinkserver::kGameAppId) sane = sane && tinkserver::hasGameVersionShape(version);
    }
    if (!sane) std::abort();
    return 0;
}
