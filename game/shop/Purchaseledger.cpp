#include "game/shop/Purchaseledger.h"

#include <algorithm>
#include <vector>

#include "game/util/Nkkivohelper.h"
#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"

namespace {

// Tokens are one per line; a token with a line break could forge others, so it is refused.
bool usable(const std::string& token) { return !token.empty() && token.find('\n') == std::string::npos; }

std::vector<std::string> credited() {
    return Nkkivohelper::split(Nkosplugin::sharedInstance()->safeRead(Purchaseledger::storekey()), '\n');
}

}  // namespace

bool Purchaseledger::wascredited(const std::string& token) {
    std::vector<std::string> tokens = credited();
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

void Purchaseledger::remember(const std::string& token) {
    std::vector<std::string> tokens = credited();
    tokens.push_back(token);
    if (tokens.size() > static_cast<size_t>(kTokenskept)) tokens.erase(tokens.begin(), tokens.end() - kTokenskept);
    Nkosplugin::sharedInstance()->safeSave(storekey(), Nkkivohelper::implode(tokens, "\n"));
}

bool Purchaseledger::creditpurchase(const std::string& productid, const std::string& token) {
    int candies = Nkosplugin::sharedInstance()->candiesForIap(productid);
    if (candies < 1 || !usable(token) || wascredited(token)) return false;
    User* user = Engine::sharedInstance()->user();
    user->setProperty(Userproperty::candies, user->getProperty(Userproperty::candies) + candies, true);
    remember(token);
    return true;
}

bool Purchaseledger::creditvideoreward(int amount, const std::string& token) {
    if (amount < 1 || !usable(token) || wascredited(token)) return false;
    User* user = Engine::sharedInstance()->user();
    long long coins = static_cast<long long>(user->getProperty(Userproperty::coins)) + amount;
    int ceiling = User::maxofproperty(Userproperty::coins);
    user->setProperty(Userproperty::coins, static_cast<int>(std::min<long long>(coins, ceiling)));
    remember(token);
    return true;
}
