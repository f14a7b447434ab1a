// The headless game world of the promotion tests, with pictures for documents.
#pragma once

#include <string>
#include <vector>

#include "../Gametestsupport.h"
#include "game/promo/Nkpromoclientx.h"
#include "kivo/io/Codec.h"
#include "kivo/io/Image.h"

class Promoworld : public Gameworld {
protected:
    // A w x h opaque PNG as the document carries it.
    static std::string pngbase64(int w, int h) {
        kivo::Image image;
        image.initWithRawData(std::vector<uint8_t>(static_cast<std::size_t>(w) * h * 4, 255), w, h);
        return kivo::base64Encode(image.encodePNG());
    }
};
