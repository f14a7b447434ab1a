// The secure store's values on arbitrary bytes: the text up to the first line break is the
// "dailyearnings" value, the rest the "stamprally2" history. The login bonus and the
// stamp-rally-2 rewards read them without crashing, and what they write back is well formed.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Gamefuzzsetup.h"
#include "game/app/Testworld.h"
#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "game/profile/Nkourtime.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useemptywritabledirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    Testworld::resetgamesingletons();
    auto recorder = std::make_unique<Nkospluginrecorder>();
    Nkospluginrecorder* platform = recorder.get();
    Nkosplugin::setinstancefortesting(std::move(recorder));
    platform->store["dailyearnings"] = text.substr(0, cut);
    platform->store["stamprally2"] = cut == std::string::npos ? "" : text.substr(cut + 1);
    platform->achievements[User::achievementidentifierforrally2mission(1)] = 2;

    Engine* engine = Engine::sharedInstance();
    Nkourtime::sharedInstance()->setTheOffset(0);
    engine->checkIfWeShouldReceiveLoginBonus();
    // Whatever was stored, the list written back holds only days.
    const std::string& days = platform->store["dailyearnings"];
    for (size_t i = 0; i < days.size(); ++i) {
        const char c = days[i];
        if (!(c == ',' || c == '-' || (c >= '0' && c <= '9'))) std::abort();
    }
    engine->user()->trytogetrewardsforstamprally2mission();
    if (!engine->user()->gotstamprally2rewardformission(1)) std::abort();
    return 0;
}
