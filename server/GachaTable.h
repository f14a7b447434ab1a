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

  int totalWeight() const;
  // Sum of the weights of every coin of one rarity.
  int weightOfAllCoinsOfRarity(int rarity) const;
  int coinsOfRarity(int rarity) const;
};

bool parseRarityTable(std::string_view json, RarityTable& table, std::string& error);

// A percentage with `decimals` places, rounded half up: 2800 of 6915 at 2 places is "40.49".
std::string percentText(long long part, long long whole, int decimals);

// The XHTML fragment (two tables) that replaces the marker in the gacha page.
std::string gachaOddsXhtml(const RarityTable& table);

}  // namespace tinkserver
