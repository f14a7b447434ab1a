// The save documents on arbitrary bytes: the first byte picks the document ("u", "e", "s1",
// "se2" by its value modulo 4), the rest is the file. Applying it never crashes, every value
// lands in its range, and what is applied saves to a document that applies the same again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Gamefuzzsetup.h"
#include "game/app/Testworld.h"
#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "game/profile/Nksettings.h"
#include "game/profile/User.h"
#include "game/session/Sessionitems.h"
#include "kivo/io/Plist.h"

namespace {

void checkuser(const kivo::ValueMap& document) {
    User user;
    user.applyDic(document);
    for (int property = 1; property <= 8; ++property) {
        const auto which = static_cast<Userproperty>(property);
        const int amount = user.getProperty(which);
        // Bought candies may lie above the maximum.
        const bool above = which != Userproperty::candies && amount > User::maxofproperty(which);
        if (amount < User::minofproperty(which) || above) std::abort();
    }
    User again;
    again.applyDic(user.dic());
    if (!(again.dic() == user.dic())) std::abort();
}

void checkengine(const kivo::ValueMap& document) {
    Engine* engine = Engine::sharedInstance();
    engine->applyDic(document);
    if (engine->laststamprally() < 1 || engine->laststamprally() > 2 || engine->lastzukan() < 1 ||
        engine->lastzukan() > 2 || engine->interstitialcounter() < 0)
        std::abort();
    Engine::resetfortesting();
}

void checksettings(const kivo::ValueMap& document) {
    Nksettings settings;
    settings.applyDic(document);
    if (settings.getvolume() < 0 || settings.getvolume() > 100 || settings.getbgmvolume() < 0 ||
        settings.getbgmvolume() > 100)
        std::abort();
}

void checkoffer(const kivo::ValueMap& document) {
    Sessionitems::resetsharedinstancefortesting();
    Sessionitems* items = Sessionitems::sharedInstance();
    items->applyDic(document);
    const std::vector<int> offer = Nksavable::intlist(items->dic()["c"]);
    if (!offer.empty() && !Sessionitems::isoffer(offer)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useemptywritabledirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Every input starts from a world that has read nothing yet. The platform side only records
    // what it is asked; a fresh one each time keeps its record short.
    Testworld::resetgamesingletons();
    Nkosplugin::setinstancefortesting(std::make_unique<Nkospluginrecorder>());
    const kivo::ValueMap document =
        kivo::plist::parseMap(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    switch (data[0] % 4) {
        case 0: checkuser(document); break;
        case 1: checkengine(document); break;
        case 2: checksettings(document); break;
        default: checkoffer(document); break;
    }
    return 0;
}
