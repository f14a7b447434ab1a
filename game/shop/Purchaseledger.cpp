#include "game/shop/Purchaseledger.h"

#include <cstdio>
#include <random>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/profile/Paidrecord.h"

namespace {

// Tokens are one per line in the secure store; a token with a line break could forge others,
// so it is refused, as is one longer than any store's.
bool usable(const std::string& token) {
    return !token.empty() && token.size() <= 256 && token.find('\n') == std::string::npos;
}

bool credit(const std::string& token, Userproperty property, int amount, bool unclamped) {
    if (amount < 1 || !usable(token)) return false;
    User* user = Engine::sharedInstance()->user();
    return Paidrecord::creditedtokens().pay(token, [&] { user->addtoproperty(property, amount, unclamped); });
}

}  // namespace

bool Purchaseledger::wascredited(const std::string& token) { return Paidrecord::creditedtokens().ispaid(token); }

std::string Purchaseledger::newtoken() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        token += part;
    }
    return token;
}

bool Purchaseledger::creditpurchase(const std::string& productid, const std::string& token) {
    return credit(token, Userproperty::candies, Nkosplugin::sharedInstance()->candiesForIap(productid), true);
}

bool Purchaseledger::creditvideoreward(int amount, const std::string& token) {
    return credit(token, Userproperty::coins, amount, false);
}
