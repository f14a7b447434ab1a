// The version server's reply on arbitrary bytes, against installed versions of two and three
// parts: never crashes, and a reply that is not a 200 never counts as newer or as up to date.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/scenes/SceneVersioncheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    SceneVersioncheck::resultforreply(200, body, "1.0.0");
    SceneVersioncheck::resultforreply(200, body, "1.0");
    if (SceneVersioncheck::resultforreply(500, body, "1.0.0") != SceneVersioncheck::Versioncheckresult::checkfailed)
        std::abort();
    return 0;
}
