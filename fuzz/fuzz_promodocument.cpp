// The promotion document reader on arbitrary bytes, then the lookup of every screen the game
// names: never crashes, never hangs on a pattern, and nothing it keeps goes past its limits (the
// pictures' sides and their pixels together included).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/promo/Nkpromoclientx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    if (!client->applyreply(200, body)) return 0;
    const Nkpromolimits& limits = Nkpromodocument::kLimits;
    for (const char* name : {"screentitle", "screenprepare", "screenresultofgame", "screengacha", "screenstats",
                             "screenzukanmycoin", "screenstamprally1"}) {
        // What one scene would build of every screen that matches its name.
        std::size_t items = 0, lines = 0;
        for (const Nkpromoscreenx& screen : client->syncGetStuffForScreen(name)) {
            if (screen.buttons.size() > limits.itemsperlist || screen.telops.size() > limits.itemsperlist) std::abort();
            items += screen.buttons.size() + screen.images.size() + screen.telops.size();
            for (const Nkpromotelopx& telop : screen.telops) {
                if (telop.h < 1 || telop.h > limits.telopheight || telop.texts.size() > limits.textspertelop)
                    std::abort();
                lines += telop.texts.size();
            }
            for (const Nkpromocyclebuttonx& cycle : screen.cyclebuttons) {
                if (!(cycle.frametime >= limits.frametime)) std::abort();
                items += cycle.buttons.size();
            }
        }
        if (items > limits.items || lines > limits.tickerlines) std::abort();
    }
    kivo::TextureCache* cache = client->texturecache();
    if (cache->getTextureCount() > limits.pictures) std::abort();
    std::size_t pixels = 0;
    for (const std::string& key : cache->getTextureKeys()) {
        const kivo::Texture2D* texture = cache->getTextureForKey(key);
        if (texture->getPixelsWide() > limits.pictureside || texture->getPixelsHigh() > limits.pictureside)
            std::abort();
        pixels += std::size_t(texture->getPixelsWide()) * std::size_t(texture->getPixelsHigh());
    }
    if (pixels > limits.picturepixels) std::abort();
    return 0;
}
