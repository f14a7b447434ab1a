// The desktop platform side's two readers of outside bytes: a sealed value of the key-value
// store (the file is the player's to edit) and a store answer (purchase data and signature).
// Input: the sealed text, a line break, the signature, a line break, the purchase data. Neither
// may crash, an edited value never opens, and no purchase verifies without the store's key.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Gamefuzzsetup.h"
#include "game/platform/desktop/Desktopstore.h"
#include "game/platform/desktop/Securestore.h"
#include "kivo/io/FileUtils.h"

namespace {

std::string& publickey() {
    static std::string key;
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useemptywritabledirectory();
    publickey() = Desktopstore(kivo::FileUtils::getInstance()->getWritablePath()).publickey();
    if (publickey().empty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    const std::string sealed = text.substr(0, first);
    Signedpurchase purchase;
    if (first != std::string::npos) purchase.signature = text.substr(first + 1, second - first - 1);
    if (second != std::string::npos) purchase.data = text.substr(second + 1);

    auto* files = kivo::FileUtils::getInstance();
    Securestore store(files->getWritablePath());
    files->writeValueMapToFile({{"k", kivo::Value(sealed)}}, store.storepath());
    // No key file exists: nothing, whatever the text, may open.
    if (!store.read("k").empty()) std::abort();

    std::string product, token;
    if (Desktopstore::verify(purchase, publickey(), product, token)) std::abort();
    Desktopstore::verify(purchase, sealed, product, token);
    return 0;
}
