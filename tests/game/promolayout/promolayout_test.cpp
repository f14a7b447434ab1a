// The promotion this game's server ships, built by the server's own builder from its content
// folder and laid over every scene that hosts promotion screens, at both design heights: no
// picture, button or ticker band of it may meet a button of the scene, so a content edit that
// covers a control fails here before a player finds it.
#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../Gametestsupport.h"
#include "game/collection/SceneGacha.h"
#include "game/collection/SceneStamprally1.h"
#include "game/collection/SceneStamprally2.h"
#include "game/collection/SceneStats.h"
#include "game/collection/SceneZukancollector.h"
#include "game/collection/SceneZukanmycoin.h"
#include "game/promo/NkpromoKivo2dxtools.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/scenes/SceneTitle.h"
#include "game/util/Appsettings.h"
#include "game/widget/Popuplayer.h"
#include "kivo/scene/Scene.h"
#include "kivo/ui/Button.h"
#include "server/PromoDocument.h"

using namespace kivo;

namespace {

std::optional<std::string> readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The document the server sends this game, pictures included.
std::string serveddocument() {
    const std::string folder = std::string(TINKTINK_SERVER_CONTENT) + "/promo/";
    std::optional<std::string> source = readfile(folder + "2.json");
    EXPECT_TRUE(source) << folder;
    tinkserver::PromoBuild build = tinkserver::buildPromotionDocument(
        source.value_or(""), [&folder](const std::string& file) { return readfile(folder + file); },
        "http://127.0.0.1:8742");
    EXPECT_TRUE(build.ok) << build.error;
    EXPECT_TRUE(build.warnings.empty()) << build.warnings.front();
    return build.document;
}

struct Host {
    const char* name;
    std::function<RefPtr<Scene>()> create;
    // The document has a screen for it: it must show at least one item there.
    bool promoted;
};

// Every scene that hosts promotion screens.
const std::vector<Host>& hosts() {
    static const std::vector<Host> all = {
        {"title", [] { return SceneTitle::createScene(false, false); }, true},
        {"prepare", [] { return ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false); }, true},
        {"result", [] { return SceneResultofgame::createScene(SceneResultofgame::sampleresult()); }, false},
        {"gacha", [] { return SceneGacha::createScene({Masterscene::Namedscene::title}); }, true},
        {"stats", [] { return SceneStats::createScene(); }, false},
        {"stamp rally 1", [] { return SceneStamprally1::createScene(); }, false},
        {"stamp rally 2", [] { return SceneStamprally2::createScene(); }, false},
        {"my-coin book", [] { return SceneZukanmycoin::createScene({Masterscene::Namedscene::title}); }, false},
        {"collector book", [] { return SceneZukancollector::createScene(); }, false},
    };
    return all;
}

void collect(Node* node, const std::function<void(Node*)>& visit) {
    visit(node);
    for (const RefPtr<Node>& child : node->getChildren()) collect(child, visit);
}

// The node's own rectangle in the window, however its ancestors move and scale it.
Rect worldbox(const Node* node) {
    const Size& size = node->getContentSize();
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
    for (Vec2 corner : {Vec2(0, 0), Vec2(size.width, 0), Vec2(0, size.height), Vec2(size.width, size.height)}) {
        Vec2 at = node->convertToWorldSpace(corner);
        left = std::min(left, at.x);
        right = std::max(right, at.x);
        bottom = std::min(bottom, at.y);
        top = std::max(top, at.y);
    }
    return Rect(left, bottom, right - left, top - bottom);
}

// Rectangles that share more than an edge.
bool overlap(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

bool within(const Node* node, const std::function<bool(const Node*)>& test) {
    for (; node; node = node->getParent()) {
        if (test(node)) return true;
    }
    return false;
}

std::string describe(const Node* node, const Rect& box) {
    std::ostringstream text;
    text << (node->getName().empty() ? "(unnamed)" : node->getName()) << " at (" << box.getMinX() << ", "
         << box.getMinY() << ")-(" << box.getMaxX() << ", " << box.getMaxY() << ")";
    return text.str();
}

class Promolayout : public Gameworld {};

}  // namespace

TEST_F(Promolayout, NoItemOfTheServedPromotionMeetsAButtonOfAnySceneAtEitherHeight) {
    const std::string document = serveddocument();
    const bool tall = Appsettings::tallscreen;
    for (float height : {480.0f, 568.0f}) {
        Director::getInstance()->setDesignResolutionSize(320, height, ResolutionPolicy::EXACT_FIT);
        Appsettings::tallscreen = height > 480;
        for (const Host& host : hosts()) {
            Nkpromoclientx::resetfortesting();
            ASSERT_TRUE(Nkpromoclientx::createwithoutrequestfortesting()->applyreply(200, document));
            Director* director = Director::getInstance();
            if (director->getRunningScene()) {
                director->replaceScene(host.create());
            } else {
                director->runWithScene(host.create());
            }
            run(2.0f);
            Scene* scene = director->getRunningScene();
            ASSERT_NE(scene, nullptr) << host.name;

            std::vector<Node*> items, buttons;
            collect(scene, [&](Node* node) {
                if (node->getName() == NkpromoKivo2dxtools::kScreennodename) {
                    // Cycling buttons count while hidden: each has its turn.
                    for (const RefPtr<Node>& item : node->getChildren()) items.push_back(item);
                    return;
                }
                auto* button = dynamic_cast<Button*>(node);
                if (!button || within(node, [](const Node* n) { return !n->isVisible(); })) return;
                // Popups and alerts stand over everything while they are open.
                if (within(node, [](const Node* n) { return dynamic_cast<const Popuplayer*>(n) != nullptr; })) return;
                if (within(node, [](const Node* n) { return n->getName() == NkpromoKivo2dxtools::kScreennodename; })) {
                    return;
                }
                buttons.push_back(button);
            });
            if (host.promoted) {
                EXPECT_FALSE(items.empty()) << host.name << " at " << height;
            }
            EXPECT_FALSE(buttons.empty()) << host.name << " at " << height;
            for (Node* item : items) {
                Rect itembox = worldbox(item);
                for (Node* button : buttons) {
                    Rect buttonbox = worldbox(button);
                    EXPECT_FALSE(overlap(itembox, buttonbox))
                        << host.name << " at height " << height << ": promotion item " << describe(item, itembox)
                        << " meets button " << describe(button, buttonbox);
                }
            }
        }
    }
    Appsettings::tallscreen = tall;
}
