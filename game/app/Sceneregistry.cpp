#include "game/app/Sceneregistry.h"

#include "game/collection/SceneGacha.h"
#include "game/collection/SceneStamprally1.h"
#include "game/collection/SceneStamprally2.h"
#include "game/collection/SceneStats.h"
#include "game/collection/SceneZukancollector.h"
#include "game/collection/SceneZukanmycoin.h"
#include "game/frame/Masterscene.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/scenes/SceneLoadinggame.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/scenes/SceneStaff.h"
#include "game/scenes/SceneTitle.h"
#include "game/scenes/SceneVersioncheck.h"
#include "game/session/Tinksession.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"

using kivo::RefPtr;
using kivo::Scene;
using Files = std::vector<std::string>;

namespace {

// Every scene's alert sheet, and the shop's popups behind the candy and life counters.
constexpr const char* kAlerts = "res/alert/alert.png";
constexpr const char* kPurchase = "res/purchase/purchase.png";
// The page of the clock, number and score labels.
constexpr const char* kStagefonts = "fonts/stagefonts.png";

std::string currentmycoin() {
    return Mycoin::mycoinstandalonenameforindex(Engine::sharedInstance()->user()->mycoin(), false);
}

Files stagepictures() {
    const int mycoin = Engine::sharedInstance()->user()->mycoin();
    const std::string cutin = "standaloneimages/game_skill_" + std::to_string(mycoin) + "_0";
    // The cut-ins exist for rare my-coins only; a name without a file is skipped.
    return {"res/game/game.png",
            "res/game/game_n.png",
            "res/coin/coin.png",
            "standaloneimages/game_game_back01.png",
            "particles/particle_glow.png",
            kStagefonts,
            kAlerts,
            kPurchase,
            currentmycoin(),
            "standaloneimages/game_skill_logo_" + std::to_string(User::skillOfMycoin(mycoin)) + ".png",
            cutin + "1.png",
            cutin + "2.png"};
}

// Every collection screen leads back to the title.
Files backtotitle() { return {"title"}; }

const std::vector<Scenerow> kRows = {
    {"Versioncheck", [] { return SceneVersioncheck::createScene(); },
     [] {
         return Files{kAlerts, "standaloneimages/versioncheck_ver_loading.png"};
     },
     nullptr},
    {"title", [] { return SceneTitle::createScene(false, true); },
     // The stamp rally's sheet holds the walker of the title's bottom strip.
     [] {
         return Files{kPurchase,
                      kStagefonts,
                      kAlerts,
                      "res/title/title.png",
                      "res/setup/setup.png",
                      "res/stamprally1/stamprally1.png"};
     },
     // A play, or the book the player looked at last, or the gacha.
     [] {
         return Files{"Prepare", Engine::sharedInstance()->lastzukan() == 2 ? "zukancollector" : "zukanmycoin",
                      "gacha"};
     }},
    {"Prepare", [] { return ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false); },
     [] {
         return Files{
             "res/prepare/prepare.png", "res/items/items.png", kAlerts, kPurchase, kStagefonts, currentmycoin()};
     },
     [] {
         return Files{"Loadinggame", "game"};
     }},
    {"staff", [] { return SceneStaff::createScene(); }, nullptr, nullptr},
    {"gacha", [] { return SceneGacha::createScene({Masterscene::Namedscene::title}); },
     [] {
         return Files{"res/gacha/gacha.png", "particles/particle_star.png", kAlerts, kPurchase, kStagefonts};
     },
     backtotitle},
    {"zukancollector", [] { return SceneZukancollector::createScene(); },
     [] {
         return Files{"res/zukan/zukan.png", kAlerts};
     },
     backtotitle},
    {"zukanmycoin", [] { return SceneZukanmycoin::createScene({Masterscene::Namedscene::title}); },
     [] {
         return Files{"res/zukan/zukan.png", "res/mycoinatlas/mycoinatlas.png", kAlerts, kStagefonts};
     },
     backtotitle},
    {"Stamprally1", [] { return SceneStamprally1::createScene(); }, nullptr, backtotitle},
    {"Stamprally2", [] { return SceneStamprally2::createScene(); }, nullptr, backtotitle},
    {"stats", [] { return SceneStats::createScene(); }, nullptr, backtotitle},
    // The loading scene before a normal play without items; it pays the life itself, and is null
    // when no life is left.
    {"Loadinggame", [] { return SceneLoadinggame::createScene(Tinksession::Mode::Mode_normal, {}, false, false); },
     [] {
         return Files{"standaloneimages/loadinggame_game_loading.png", kAlerts, kPurchase};
     },
     // Keeps what prepare had decoded for the stage (and anything the stage comes to directly).
     [] { return Files{"game"}; }},
    // A normal play, paid with a life, without items.
    {"game", [] { return Sceneregistry::paidplay({}); }, stagepictures, [] { return Files{"Resultofgame"}; }},
    {"Resultofgame", [] { return SceneResultofgame::createScene(SceneResultofgame::sampleresult()); },
     [] {
         return Files{"res/resultofgame/resultofgame.png", "fonts/receiptfontpurple.png", kAlerts, currentmycoin()};
     },
     // Back to the title, or another game.
     [] {
         return Files{"title", "Prepare"};
     }},
};

// The scenes the scene base's named scenes and back stack stand for.
RefPtr<Scene> namedscene(Masterscene::Namedscene scene, std::vector<Masterscene::Namedscene> rest) {
    switch (scene) {
        case Masterscene::Namedscene::title: return SceneTitle::createScene(false, false);
        case Masterscene::Namedscene::titlewithintro: return SceneTitle::createScene(false, true);
        case Masterscene::Namedscene::stamprally1: return SceneStamprally1::createScene();
        case Masterscene::Namedscene::stamprally2: return SceneStamprally2::createScene();
        case Masterscene::Namedscene::zukanmycoin: return SceneZukanmycoin::createScene(std::move(rest));
        case Masterscene::Namedscene::prepare: return ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false);
    }
    return nullptr;
}

void decodeaheadbefore(const std::string& name) {
    const Scenerow* row = Sceneregistry::find(name);
    // A scene that names no followers (the version check, before the title decoded ahead at
    // launch) leaves what is decoded ahead as it is, as it does once it has entered.
    if (!row || !row->next) return;
    Files files = Sceneregistry::picturesof(name);
    for (const std::string& next : row->next()) {
        Files more = Sceneregistry::picturesof(next);
        files.insert(files.end(), more.begin(), more.end());
    }
    kivo::TextureCache::getInstance()->narrowPrefetch(files);
}

void decodeaheadafter(const std::string& name) {
    const Scenerow* row = Sceneregistry::find(name);
    if (!row || !row->next) return;
    std::vector<std::string> files;
    for (const std::string& next : row->next()) {
        Files more = Sceneregistry::picturesof(next);
        files.insert(files.end(), more.begin(), more.end());
    }
    kivo::TextureCache::getInstance()->prefetchImages(files, kivo::DecodePace::background);
}

}  // namespace

const std::vector<Scenerow>& Sceneregistry::rows() { return kRows; }

const Scenerow* Sceneregistry::find(const std::string& name) {
    for (const Scenerow& row : kRows) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

void Sceneregistry::install() {
    Masterscene::setscenelinks(
        {.create = namedscene,
         .decodeaheadbefore = decodeaheadbefore,
         .decodeaheadafter = decodeaheadafter,
         .resultofgame = [](const Resultofgame& result) { return SceneResultofgame::createScene(result); }});
}

std::vector<std::string> Sceneregistry::picturesof(const std::string& name) {
    const Scenerow* row = find(name);
    return row && row->pictures ? row->pictures() : Files{};
}

void Sceneregistry::decodeahead(std::initializer_list<std::string> names, kivo::DecodePace pace) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        Files more = picturesof(name);
        files.insert(files.end(), more.begin(), more.end());
    }
    kivo::TextureCache::getInstance()->prefetchImages(files, pace);
}

RefPtr<Scene> Sceneregistry::paidplay(const std::map<int, bool>& items) {
    Tinksession session(Tinksession::Mode::Mode_normal, false, items, false);
    if (!SceneLoadinggame::payforsession(session)) return nullptr;
    return SceneGame::createScene(session);
}
