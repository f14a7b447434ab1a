#pragma once
// The odds of the my-coin gacha, published on the probability page. The data file
// (content/data/mycoin_rarity.json) lists each my-coin's rarity and each rarity's draw weight;
// a draw picks a coin with chance weight / total weight.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tinkserver {

struct RarityTable {
    // Draw weight of one coin of rarity 1..4 (index 0 unused).
    std::array<int, 5> weightOfRarity{};
    // Display name of each rarity ("N", "R", "SR", "UR"; index 0 unused).
    std::array<std::string, 5> nameOfRarity;
    // Rarity of my-coin 1..N, in catalogue order (element 0 is my-coin 1).
    std::vector<int> rarityOfCoin;

    long long totalWeight() const;
    // Sum of the weights of every coin of one rarity.
    long long weightOfAllCoinsOfRarity(int rarity) const;
    int coinsOfRarity(int rarity) const;
};

// Bounds of the data file: a weight above this, or more coins than this, is a typing mistake,
// and together they keep every sum and percentage computation far from overflowing.
inline constexpr int kMaxRarityWeight = 1000000;
inline constexpr std::size_t kMaxGachaCoins = 10000;

bool parseRarityTable(std::string_view json, RarityTable& table, std::string& error);

// A percentage with `decimals` places, rounded half up: 2800 of 6915 at 2 places is "40.49".
std::string percentText(long long part, long long whole, int decimals);

// The XHTML fragment (two tables) that replaces the marker in the gacha page.
std::string gachaOddsXhtml(const RarityTable& table);

}  // namespace tinkserver
