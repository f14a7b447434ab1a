// PNG decoding on arbitrary bytes: never crashes or balloons, says why it failed, and a
// decoded picture holds exactly its width times height RGBA pixels.
#include <cstdint>
#include <cstdlib>

#include "kivo/io/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kivo::Image image;
    if (image.initWithImageData(data, size)) {
        if (image.getData().size() != static_cast<size_t>(image.getWidth()) * image.getHeight() * 4) std::abort();
    } else if (image.getError().empty()) {
        std::abort();
    }
    return 0;
}
