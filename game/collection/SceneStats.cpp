/*
 * Builds a one-page sheet of the player's records and keeps its online figures current while it is
 * on show. The local numbers are read from the user during init; the world scores, the rank and
 * the achievement count are set again later through listener callbacks. init places the labels
 * first, then asks the platform for data and last registers with the engine and the user.
 * stoplistening undoes that registration, and the _listening flag lets both the exit hook and the
 * destructor call it. Sharing runs from a confirm dialog through writeshareimage to the platform.
 */
#include "game/collection/SceneStats.h"

#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }
Nkosplugin* platform() { return Nkosplugin::sharedInstance(); }

// A mission counts as achieved only at this completion value; one with another value still counts
// in the total.
constexpr int kAchieved = 2;
// Sharing the sheet is a stamp-rally-2 mission.
constexpr int kSharemission = 29;
// The shared band of the sheet: from y = 289, 128 points high (the world scores and the header).
constexpr float kSharebottom = 289;
constexpr float kShareheight = 128;
constexpr const char* kNoscore = "---";

std::string outof(int count, int all) { return std::to_string(count) + "/" + std::to_string(all); }

}  // namespace

RefPtr<Scene> SceneStats::createScene() {
    RefPtr<SceneStats> layer(new SceneStats());
    layer->init();
    return scenewithlayer(layer, "SceneStats");
}

SceneStats::~SceneStats() { stoplistening(); }

bool SceneStats::init() {
    bool built = buildframe({}, "res/stats/stats.plist", "stats_data_back.png");
    Node* back = background();

    placesprite(back, "stats_character.png", Vec2(280, 29));
    placesprite(back, "stats_data_tobb_kakutoku.png", Vec2(160, 367));
    if (RefPtr<Label> total =
            placenumber(back, Nkkivohelper::commafy(user()->getProperty(Userproperty::totalscore)), Vec2(250, 367))) {
        total->setName("totalscore");
        // The anchor is the right edge, so a longer total grows leftwards from x = 250.
        total->setAnchorPoint(Vec2(1, 0.5f));
        total->setScale(0.72f);
    }
    placesprite(back, "stats_data.png", Vec2(160, 401));

    RefPtr<Button> close = placebutton(back, "stats_data_back_off.png", Vec2::ZERO, [this] {
        Nksound::cancel();
        transitiondefault(Namedscene::title);
    });
    close->setName("back");
    close->setPosition(cornerposition(back, close));
    _hiddenforshare.push_back(close);

    _ranking = placebutton(back, "stats_game_center_off.png", Vec2(240, 258), [] {
        Nksound::pon();
        platform()->openworldrankings(Leaderboardx_bestscore);
    });
    _ranking->setName("ranking");
    // Stays hidden until refreshgamecenterstuff, called near the end of init and on later sign-in
    // changes, finds the player signed in.
    _ranking->setVisible(false);

    placebutton(back, "stats_share_off.png", Vec2(160, 34), [this] {
        Nksound::pon();
        askforsharing();
    })->setName("share");

    _myscore = placenumber(back, kNoscore, Vec2(79, 310));
    _myrank = placenumber(back, kNoscore, Vec2(228, 310));
    _topscore = placenumber(back, kNoscore, Vec2(79, 255));
    _myscore->setName("myscore");
    _myrank->setName("myrank");
    _topscore->setName("topscore");

    int ownedmycoins = static_cast<int>(user()->ownedmycoinindexes().size());
    placenumber(back, outof(ownedmycoins, static_cast<int>(User::allmycoinindexes().size())), Vec2(79, 192))
        ->setName("mycoins");
    placenumber(back,
                outof(user()->collectedcollectcoincount(), static_cast<int>(Engine::getAllCollectcoinIndexes().size())),
                Vec2(240, 192))
        ->setName("collectcoins");
    // One is taken off both sides, so a stage of 4 with a maximum of 11 reads 3/10 and a stage of
    // 1 reads as no progress.
    placenumber(back,
                outof(user()->getProperty(Userproperty::stamprally1stage) - 1,
                      User::maxofproperty(Userproperty::stamprally1stage) - 1),
                Vec2(79, 137))
        ->setName("stamprally1");
    _stamprally2 = placenumber(back, "?/?", Vec2(240, 137));
    _stamprally2->setName("stamprally2");
    // Must follow the creation of _stamprally2, whose "?/?" it replaces at once.
    refreshachievements();
    placenumber(back, Nkkivohelper::commafy(user()->getProperty(Userproperty::gamesplayed)), Vec2(79, 81))
        ->setName("gamesplayed");
    placenumber(back, Nkkivohelper::commafy(user()->totalcoincount()), Vec2(240, 81))->setName("coinscleared");

    // Must follow the creation of _ranking and the three world labels, which it uses straight
    // away.
    refreshgamecenterstuff();
    Engine::sharedInstance()->addListener(this);
    user()->addListener(this);
    _listening = true;
    return built;
}

// While signed in, scores already on show stay until new answers arrive; the placeholders come
// back only when signed out.
void SceneStats::refreshgamecenterstuff() {
    bool signedin = platform()->isauthedtoworldrankings();
    _ranking->setVisible(signedin);
    if (!signedin) {
        for (Label* label : {_myscore.get(), _myrank.get(), _topscore.get()}) label->setString(kNoscore);
    }
    requestmyworldscore();
    requesttopworldscore();
}

void SceneStats::requestmyworldscore() { platform()->getmyscorefromworldrankings(Leaderboardx_bestscore); }

void SceneStats::requesttopworldscore() { platform()->gettopscorefromworldrankings(Leaderboardx_bestscore); }

// Counts from scratch on each call, so repeated achievement callbacks do not add up. With 12 of 30
// missions achieved the label reads 12/30.
void SceneStats::refreshachievements() {
    int achieved = 0;
    std::vector<int> missions = User::allstamprally2missionindexes();
    for (int mission : missions)
        if (user()->getCompletedStamprally2mission(mission) == kAchieved) ++achieved;
    _stamprally2->setString(outof(achieved, static_cast<int>(missions.size())));
}

void SceneStats::myscoreisin(const std::string& score, const Nkvariable& rank) {
    _myscore->setString(score);
    _myscore->setVisible(true);
    // A rank without text leaves the label as it was; otherwise the text becomes a number first,
    // so that it is formatted like the other counts.
    if (rank.hastext()) _myrank->setString(Nkkivohelper::commafy(Nkkivohelper::stol(rank.text)));
    _myrank->setVisible(true);
}

void SceneStats::topworldscoreisin(const std::string& score) {
    _topscore->setString(score);
    _topscore->setVisible(true);
}

void SceneStats::askforsharing() {
    alertWithTitleAndMessageAndConfirmlambda(
        "シェアしますか？", "成績をシェアしますか？ アナタの成績を自慢しちゃいましょう！", "シェアする", "シェアしない",
        [this](bool share) {
            if (!share) {
                Nksound::cancel();
                return;
            }
            Nksound::pon();
            std::string path = writeshareimage();
            // Without a picture nothing is shared and the share mission is not noted.
            if (path.empty()) return;
            platform()->share(
                "ワタシの\"ティンクティンク\"成績表！ もっと良い成績の人はいるかな？ #トッベルティンクティンク", path,
                platform()->linkofthisapp());
            user()->noteCompletedStamprally2mission(kSharemission);
        });
}

// Hides the listed nodes, renders the band and shows the nodes again. The offset of -289 brings y
// = 289 of the sheet to the picture's bottom edge, so the picture covers y = 289 to 417.
std::string SceneStats::writeshareimage() {
    Node* sheet = background();
    std::vector<bool> visible;
    for (const RefPtr<Node>& node : _hiddenforshare) {
        // The state is kept per node, so a node that was already hidden stays hidden afterwards.
        visible.push_back(node->isVisible());
        node->setVisible(false);
    }
    std::string path = Nkkivohelper::rendernodetopng(sheet, Size(sheet->getContentSize().width, kShareheight),
                                                     Vec2(0, -kSharebottom), shareimagename());
    for (size_t i = 0; i < _hiddenforshare.size(); ++i) _hiddenforshare[i]->setVisible(visible[i]);
    return path;
}

// Acts only when init has registered the scene and then clears the flag, so a second call does
// nothing.
void SceneStats::stoplistening() {
    if (!_listening) return;
    Engine::sharedInstance()->removeListener(this);
    user()->removeListener(this);
    _listening = false;
}

// Unregisters as the exit transition starts, so the labels are not updated by callbacks while the
// scene leaves.
void SceneStats::onExitTransitionDidStart() {
    stoplistening();
    Collectionscene::onExitTransitionDidStart();
}
