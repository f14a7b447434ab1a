// The two exchange popups: Lifepurchase trades candies for paid lives, Coinpurchase candies for
// coins, each along a fixed table of rows (candies -> gain, cheapest first). A row asks the scene
// for the exchange; when the player lacks the candies, the popup offers the candy store.
#pragma once

#include <map>

#include "game/shop/Purchasepopupbase.h"

class Exchangepurchase : public Purchasepopupbase {
public:
    // Candies -> gain, ascending.
    const std::map<int, int>& table() const { return _table; }
    Userproperty target() const { return _target; }

    // Asks the scene; on "not enough candies" offers the candy store.
    void tryexchange(int candies, int gain);

protected:
    struct Look {
        const char* normal;
        const char* pressed;
        float candiesx;  // right edge of the "× candies" label
        float gainx;     // right edge of the "× gain" label
        const char* back;
        kivo::Vec2 backposition;
    };
    Exchangepurchase(const kivo::Size& size, Userproperty target, std::map<int, int> table)
        : Purchasepopupbase(size), _target(target), _table(std::move(table)) {}
    void build(const Look& look);

private:
    Userproperty _target;
    std::map<int, int> _table;
};

class Lifepurchase : public Exchangepurchase {
public:
    static kivo::RefPtr<Lifepurchase> createWithSize(const kivo::Size& size);
    std::string titlename() const override { return "purchase_candy-life.png"; }

private:
    explicit Lifepurchase(const kivo::Size& size);
};

class Coinpurchase : public Exchangepurchase {
public:
    static kivo::RefPtr<Coinpurchase> createWithSize(const kivo::Size& size);
    std::string titlename() const override { return "purchase_candy-coin.png"; }

private:
    explicit Coinpurchase(const kivo::Size& size);
};
