// Purchaseledger: the one way anything bought or earned outside the game is credited — the
// candies of a store purchase, the coins of a watched rewarded video — on every platform, and
// exactly once per token (the store's purchase token, the video network's reward id), however
// often the same answer arrives: stores deliver an unacknowledged purchase again, and a callback
// may simply come twice.
//
// The tokens credited are a Paidrecord ("creditedtokens", the newest kTokenskept): the balance
// and the token are written in one save of the profile, and the secure store follows, so
// neither a kill, a rolled-back or cut-short store file, nor a ledger that cannot be written
// credits a token twice; a ledger that cannot be read credits nothing.
#pragma once

#include <string>

class Purchaseledger {
public:
    // Adds the product's candies (Nkosplugin::candiesForIap), not held to the candies' limit:
    // they were paid for. False, crediting nothing, for an unknown product, an empty token or a
    // token credited before.
    static bool creditpurchase(const std::string& productid, const std::string& token);
    // Adds `amount` coins, held within the coins' limits. False for an amount below 1, an empty
    // token or a token credited before.
    static bool creditvideoreward(int amount, const std::string& token);

    static bool wascredited(const std::string& token);
    // A token for a platform whose answer carries none (the phone's activity consumes each
    // purchase before it calls, so each call is one credit): 128 random bits in hex.
    static std::string newtoken();
    static std::string storekey() { return "creditedtokens"; }
    static constexpr int kTokenskept = 500;
};
