// Particle definitions from arbitrary bytes: parse, build (texture decoding included) and
// simulate a few frames. Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kivo/io/Plist.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kivo::ValueMap dict = kivo::plist::parseMap(std::string_view(reinterpret_cast<const char*>(data), size));
    if (auto system = kivo::ParticleSystem::createWithDictionary(dict, "")) {
        for (int i = 0; i < 20; ++i) system->update(1.0f / 30);
        system->stopSystem();
        system->update(0.5f);
    }
    kivo::TextureCache::destroyInstance();
    return 0;
}
