// The time server's reply on arbitrary bytes: never crashes (nesting included), and a reply
// over the time reply's size limit is never read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/profile/Nkourtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    long long t = 0;
    if (Nkourtime::parsereply(body, t) && body.size() > Nkourtime::replylimit) std::abort();
    return 0;
}
