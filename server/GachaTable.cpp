/*
 * Turns the gacha's JSON rarity data into a checked table and renders that table as an XHTML
 * fragment of draw odds. Parsing validates the input and fills the names, weights and coin list;
 * the RarityTable methods then derive counts and sums from those on each call, with nothing
 * cached. The rendering divides by the total weight, so it needs a table that parsed successfully:
 * at least one coin and positive weights guarantee a total above zero.
 */
#include "server/GachaTable.h"

#include "server/JsonSource.h"

namespace tinkserver {

// Adds a rarity's weight once per coin, not once per rarity: coins {1, 1, 4} with weights 50 and 5
// for rarities 1 and 4 give 105. Each stored rarity is used as an index unchecked, so it must lie
// within the weight array.
long long RarityTable::totalWeight() const {
    long long total = 0;
    for (int rarity : rarityOfCoin) total += weightOfRarity[static_cast<size_t>(rarity)];
    return total;
}

long long RarityTable::weightOfAllCoinsOfRarity(int rarity) const {
    return static_cast<long long>(coinsOfRarity(rarity)) * weightOfRarity[static_cast<size_t>(rarity)];
}

int RarityTable::coinsOfRarity(int rarity) const {
    int count = 0;
    for (int r : rarityOfCoin) count += r == rarity ? 1 : 0;
    return count;
}

// On failure `error` says what is wrong and `table` keeps its previous contents, because
// everything is gathered in a local table first.
bool parseRarityTable(std::string_view json, RarityTable& table, std::string& error) {
    rapidjson::Document doc;
    if (!parseJsonSource(json, doc, error)) return false;
    // The order matters: RapidJSON's operator[] requires the member to exist, so HasMember comes
    // before each lookup.
    if (!doc.IsObject() || !doc.HasMember("rarities") || !doc["rarities"].IsArray() || !doc.HasMember("coins") ||
        !doc["coins"].IsArray()) {
        error = "needs the arrays \"rarities\" and \"coins\"";
        return false;
    }
    RarityTable parsed;
    const auto& rarities = doc["rarities"].GetArray();
    if (rarities.Size() != 4) {
        error = "\"rarities\" must describe rarities 1 to 4";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < rarities.Size(); ++i) {
        const auto& entry = rarities[i];
        if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() || !entry.HasMember("weight") ||
            !entry["weight"].IsInt() || entry["weight"].GetInt() <= 0 || entry["weight"].GetInt() > kMaxRarityWeight) {
            error = "rarity " + std::to_string(i + 1) + " needs a \"name\" and a \"weight\" from 1 to " +
                    std::to_string(kMaxRarityWeight);
            return false;
        }
        // The JSON array counts from 0 and rarities from 1, so entry 0 fills slot 1 and slot 0
        // stays unused.
        parsed.nameOfRarity[i + 1] = entry["name"].GetString();
        parsed.weightOfRarity[i + 1] = entry["weight"].GetInt();
    }
    if (doc["coins"].Size() > kMaxGachaCoins) {
        error = "\"coins\" lists more than " + std::to_string(kMaxGachaCoins) + " my-coins";
        return false;
    }
    for (const auto& coin : doc["coins"].GetArray()) {
        if (!coin.IsInt() || coin.GetInt() < 1 || coin.GetInt() > 4) {
            // The size is the number of coins accepted so far, so a bad third entry is reported as
            // my-coin 3.
            error = "my-coin " + std::to_string(parsed.rarityOfCoin.size() + 1) + " has a rarity outside 1 to 4";
            return false;
        }
        parsed.rarityOfCoin.push_back(coin.GetInt());
    }
    if (parsed.rarityOfCoin.empty()) {
        error = "\"coins\" is empty";
        return false;
    }
    table = std::move(parsed);
    return true;
}

// Works in integers only; `whole` must be above zero and `part` not negative.
std::string percentText(long long part, long long whole, int decimals) {
    long long scale = 100;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // Adding half the divisor before dividing rounds half up. For 2800 of 6915 at 2 places:
    // (56000000 + 6915) / 13830 = 4049, later split into 40 and 49.
    long long scaled = (2 * part * scale + whole) / (2 * whole);
    long long unit = scale / 100;
    std::string text = std::to_string(scaled / unit);
    if (decimals > 0) {
        std::string fraction = std::to_string(scaled % unit);
        // Restores leading zeros lost by to_string: 1 of 2000 at 2 places scales to 5, giving
        // "0.05".
        text += "." + std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
    }
    return text;
}

std::string gachaOddsXhtml(const RarityTable& table) {
    const long long total = table.totalWeight();
    std::string out;
    out += "<h2>レア度ごとの排出確率</h2>\n";
    out +=
        "<table class=\"odds\">\n<thead><tr><th>レア度</th><th>種類</th><th>1種類あたり</th>"
        "<th>合計</th></tr></thead>\n<tbody>\n";
    // Rarest first. Each row is rounded on its own, so the shown percentages need not add up to
    // exactly 100.
    for (int rarity = 4; rarity >= 1; --rarity) {
        const size_t r = static_cast<size_t>(rarity);
        out += "<tr class=\"rarity" + std::to_string(rarity) + "\"><td>" + table.nameOfRarity[r] + "</td><td>" +
               std::to_string(table.coinsOfRarity(rarity)) + "種類</td><td>" +
               percentText(table.weightOfRarity[r], total, 3) + "%</td><td>" +
               percentText(table.weightOfAllCoinsOfRarity(rarity), total, 2) + "%</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
    out += "<p class=\"note\">1回の抽選で、各マイコインが「重み ÷ 全マイコインの重みの合計（" + std::to_string(total) +
           "）」の確率で選ばれます。</p>\n";
    out +=
        "<table class=\"odds\">\n<thead><tr><th>レア度</th><th>重み</th><th>合計の重み</th></tr>"
        "</thead>\n<tbody>\n";
    for (int rarity = 4; rarity >= 1; --rarity) {
        const size_t r = static_cast<size_t>(rarity);
        out += "<tr class=\"rarity" + std::to_string(rarity) + "\"><td>" + table.nameOfRarity[r] + "</td><td>" +
               std::to_string(table.weightOfRarity[r]) + "</td><td>" +
               std::to_string(table.weightOfAllCoinsOfRarity(rarity)) + " / " + std::to_string(total) + "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
    out += "<h2>マイコインごとの排出確率</h2>\n";
    out +=
        "<table class=\"odds coins\">\n<thead><tr><th>No.</th><th>レア度</th><th>確率</th></tr>"
        "</thead>\n<tbody>\n";
    // Position gives the coin's number, so the order of the data file's list must be kept.
    for (size_t i = 0; i < table.rarityOfCoin.size(); ++i) {
        const int rarity = table.rarityOfCoin[i];
        const size_t r = static_cast<size_t>(rarity);
        out += "<tr class=\"rarity" + std::to_string(rarity) + "\"><td>" + std::to_string(i + 1) + "</td><td>" +
               table.nameOfRarity[r] + "</td><td>" + percentText(table.weightOfRarity[r], total, 3) + "%</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
    return out;
}

}  // namespace tinkserver
