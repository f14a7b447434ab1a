// PNG decoding on arbitrary bytes: never crashes, says why it failed, and a decoded picture
// holds exactly its width times height RGBA pixels.
//
// Inputs whose header declares more than 65,536 pixels are skipped: the decoder rightly takes
// up to 64 MB for a large picture, and the sanitizers' allocator keeps such blocks of every size
// it has seen, so thousands of them in a row exhaust the fuzzer's memory limit. The size limits
// themselves are the image tests' business.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kivo/io/Image.h"

namespace {

uint32_t bigendian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
        uint64_t{bigendian(data + 16)} * bigendian(data + 20) > (uint64_t{1} << 16))
        return 0;
    kivo::Image image;
    if (image.initWithImageData(data, size)) {
        if (image.getData().size() != static_cast<size_t>(image.getWidth()) * image.getHeight() * 4) std::abort();
    } else if (image.getError().empty()) {
        std::abort();
    }
    return 0;
}
