#include "game/app/Scenepictures.h"

#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/stage/Mycoin.h"
#include "kivo/render/TextureCache.h"

namespace {

// Every scene's alert sheet, and the shop's popups behind the candy and life counters.
constexpr const char* kAlerts = "res/alert/alert.png";
constexpr const char* kPurchase = "res/purchase/purchase.png";
// The page of the clock, number and score labels.
constexpr const char* kStagefonts = "fonts/stagefonts.png";

std::string currentmycoin() {
    return Mycoin::mycoinstandalonenameforindex(Engine::sharedInstance()->user()->mycoin(), false);
}

}  // namespace

std::vector<std::string> Scenepictures::of(Scene scene) {
    switch (scene) {
        case versioncheck:
            return {kAlerts, "standaloneimages/versioncheck_ver_loading.png"};
        case title:
            // The stamp rally's sheet holds the walker of the title's bottom strip.
            return {kPurchase, kStagefonts, kAlerts, "res/title/title.png", "res/setup/setup.png",
                    "res/stamprally1/stamprally1.png"};
        case prepare:
            return {"res/prepare/prepare.png", "res/items/items.png", kAlerts, kPurchase, kStagefonts, currentmycoin()};
        case loadinggame:
            return {"standaloneimages/loadinggame_game_loading.png", kAlerts, kPurchase};
        case stage: {
            const int mycoin = Engine::sharedInstance()->user()->mycoin();
            const std::string cutin = "standaloneimages/game_skill_" + std::to_string(mycoin) + "_0";
            // The cut-ins exist for rare my-coins only; a name without a file is skipped.
            return {"res/game/game.png", "res/game/game_n.png", "res/coin/coin.png",
                    "standaloneimages/game_game_back01.png", "particles/particle_glow.png", kStagefonts,
                    kAlerts, kPurchase, currentmycoin(),
                    "standaloneimages/game_skill_logo_" + std::to_string(User::skillOfMycoin(mycoin)) + ".png",
                    cutin + "1.png", cutin + "2.png"};
        }
        case receipt:
            return {"res/resultofgame/resultofgame.png", "fonts/receiptfontpurple.png", kAlerts, currentmycoin()};
        case mycoinbook:
            return {"res/zukan/zukan.png", "res/mycoinatlas/mycoinatlas.png", kAlerts, kStagefonts};
        case collectorbook:
            return {"res/zukan/zukan.png", kAlerts};
        case gacha:
            return {"res/gacha/gacha.png", "particles/particle_star.png", kAlerts, kPurchase, kStagefonts};
    }
    return {};
}

void Scenepictures::decodeahead(std::initializer_list<Scene> next, kivo::DecodePace pace) {
    std::vector<std::string> files;
    for (Scene scene : next) {
        std::vector<std::string> more = of(scene);
        files.insert(files.end(), more.begin(), more.end());
    }
    kivo::TextureCache::getInstance()->prefetchImages(files, pace);
}
