// The news page on arbitrary bytes: the nesting guard keeps the recursive XML parser off deep
// pages, nothing overflows, and a change time found lies within 1970..9999.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/profile/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    long long milliseconds = 0;
    // 1970-01-01 to 9999-12-31, with a day's slack for the local time zone.
    if (Engine::changedtimeofhtml(body, milliseconds) &&
        (milliseconds < -86400000LL || milliseconds > 253402387200000LL))
        std::abort();
    return 0;
}
