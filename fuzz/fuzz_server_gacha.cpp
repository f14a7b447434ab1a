// The gacha odds table as the content folder may hold it: the reader never crashes, and a
// table it accepts always yields its odds page.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/GachaTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view json(reinterpret_cast<const char*>(data), size);
    tinkserver::RarityTable table;
    std::string error;
    if (!tinkserver::parseRarityTable(json, table, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (table.totalWeight() <= 0 || tinkserver::gachaOddsXhtml(table).empty()) std::abort();
    return 0;
}
