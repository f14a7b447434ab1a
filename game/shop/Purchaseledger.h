// Purchaseledger: credits what the platform side reports as finished — the candies of a store
// purchase, the coins of a watched rewarded video — exactly once per token (the store's purchase
// token, the video network's reward id), however often the same answer arrives: stores deliver
// an unacknowledged purchase again, and a callback may simply come twice.
//
// The tokens already credited are kept in the platform's secure store (the newest kTokenskept),
// so a re-delivery after a restart credits nothing either. The profile is credited before the
// token is written: a crash between the two may credit a purchase twice, never lose one.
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
    static std::string storekey() { return "creditedtokens"; }
    static constexpr int kTokenskept = 500;

private:
    static void remember(const std::string& token);
};
