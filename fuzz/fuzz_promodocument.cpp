// The promotion document reader on arbitrary bytes, then the lookup of every screen the game
// names: never crashes, never hangs on a pattern, and nothing it keeps goes past its limits.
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
        for (const Nkpromoscreenx& screen : client->syncGetStuffForScreen(name)) {
            if (screen.buttons.size() > limits.itemsperlist || screen.telops.size() > limits.itemsperlist) std::abort();
            for (const Nkpromotelopx& telop : screen.telops) {
                if (telop.h < 1 || telop.h > limits.telopheight || telop.texts.size() > limits.textspertelop) std::abort();
            }
            for (const Nkpromocyclebuttonx& cycle : screen.cyclebuttons) {
                if (!(cycle.frametime >= limits.frametime)) std::abort();
            }
        }
    }
    if (client->texturecache()->getTextureCount() > limits.pictures) std::abort();
    return 0;
}
