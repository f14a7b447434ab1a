// Ogg Vorbis decoding on arbitrary bytes: never crashes, stays under its sample limit, and a
// decoded sound has one or two channels and whole frames.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kivo/io/AudioBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    kivo::DecodedSound sound;
    const std::size_t limit = 1u << 20;
    if (!kivo::decodeOggVorbis(file, sound, limit)) return 0;
    if (sound.channels < 1 || sound.channels > 2 || sound.sampleRate <= 0) std::abort();
    if (sound.samples.size() * sizeof(int16_t) > limit || sound.samples.size() % sound.channels != 0) std::abort();
    return 0;
}
