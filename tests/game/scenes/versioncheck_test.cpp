/*
 * Checks how a server's reply about the newest version is judged, first as a plain function over a
 * table of replies and then in the running scene against real loopback connections. A small HTTP
 * server on its own thread answers the scene's requests, or a socket that never replies stands in
 * for it. The server's address has to be set before the scene starts, because the scene sends its
 * request without being told to. From there the tests run frames until a title, an alert or
 * another scene appears, and answer alerts by tapping their button.
 */
#include "game/scenes/SceneVersioncheck.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "../Gametestsupport.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

using namespace kivo;
using R = SceneVersioncheck::Versioncheckresult;

TEST(SceneVersioncheck, RepliesAgainstTheInstalledVersion) {
    struct Case {
        int status;
        std::string body;
        std::string installed;
        R expected;
    };
    // Versions are compared part by part from the left: for "1.10.0" against "1.9.5" the first
    // parts are equal and 10 is greater than 9, so the installed one is outdated. A server version
    // older than the installed one counts as up to date. A reply that cannot be used is a failed
    // check, which is kept apart from "outdated" so that nobody is sent to the store by mistake.
    const Case cases[] = {
        {200, R"({"v":"1.0.0"})", "1.0.0", R::uptodate},
        {200, R"({"v":"1.3"})", "1.2.9", R::checkfailed},  // lengths differ
        {200, R"({"v":"1.10.0"})", "1.9.5", R::outdated},  // parts compare as integers
        {200, R"({"v":"2.0.0"})", "2.0.1", R::uptodate},
        {200, R"({"v":"5"})", "5", R::checkfailed},  // one part is too few
        {200, R"({"v":"1.0.1","x":1})", "1.0.0", R::outdated},
        {500, R"({"v":"9.0.0"})", "1.0.0", R::checkfailed},
        {0, "", "1.0.0", R::checkfailed},
        {200, "not json", "1.0.0", R::checkfailed},
        {200, R"({"version":"1.0.0"})", "1.0.0", R::checkfailed},
        {200, R"({"v":9})", "1.0.0", R::checkfailed},  // not a text: never newer
        {200, R"(["1.0.0"])", "1.0.0", R::checkfailed},
        {200, R"({"v":"1.x.0"})", "1.0.0", R::uptodate},  // "x" reads as 0
        {200, "", "1.0.0", R::checkfailed},
        // Hostile replies: nesting that would overflow a recursive parser, and a version of
        // 8 MB that would hold up a frame, are refused without harm.
        {200, std::string(100000, '['), "1.0.0", R::checkfailed},
        {200, R"({"v":")" + std::string(8 << 20, '9') + R"("})", "1.0.0", R::checkfailed},
    };
    for (const Case& c : cases) {
        // Only the first 40 characters of the body go into the message, as a failing case could
        // otherwise print megabytes.
        EXPECT_EQ(SceneVersioncheck::resultforreply(c.status, c.body, c.installed), c.expected)
            << c.status << " " << c.body.substr(0, 40) << " vs " << c.installed;
    }
}

namespace {

// A version server on a free loopback port whose answer the test sets.
class Versionserver {
public:
    // The port is bound before the thread starts, so base() is valid as soon as the constructor
    // returns. The handler runs on the server's thread: the answer's body is to be set before the
    // scene sends its request, and `app` read once the reply has had its effect.
    Versionserver() {
        _server.Get("/v", [this](const httplib::Request& request, httplib::Response& response) {
            ++requests;
            app = request.get_param_value("app");
            response.status = status;
            response.set_content(body, "application/json");
        });
        // One request per connection: the client keeps nothing open that would hold up stop().
        _server.set_keep_alive_max_count(1);
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
    }
    // Stopping comes first because the thread sits in the listening loop until then and the join
    // would wait forever. The join itself is needed, as destroying a thread that is still joinable
    // ends the program.
    ~Versionserver() {
        _server.stop();
        _thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    // The count and the status are atomic because the tests read or change them while the server's
    // thread is alive.
    std::atomic<int> requests{0};
    std::atomic<int> status{200};
    std::string body = R"({"v":"1.0.0"})";
    std::string app;
    int port = 0;

private:
    httplib::Server _server;
    std::thread _thread;
};

class VersioncheckScene : public Gameworld {
protected:
    // A listening socket that nobody serves: connections are made, no answer ever comes. Every
    // server address points at it; the caller closes the returned descriptor (-1: no socket).
    static int pointatsilentserver() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the system for any free one. The
        // number it chose is known only after getsockname has written it back into the same
        // structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The calls run from left to right and stop at the first failure, so bind never sees an
        // invalid descriptor. Connections are completed by the system's queue of waiting
        // connections, without anyone accepting them; this is what makes a client wait for an
        // answer instead of being refused.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        Appconfig::shared().setserverbase("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
        return fd;
    }
    // No frame runs here, so the scene is only ready once the test has advanced time.
    void start() { Director::getInstance()->runWithScene(SceneVersioncheck::createScene()); }
    // Runs frames until `done` holds or `seconds` passed.
    template <class Condition>
    bool rununtil(Condition done, float seconds = 5) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            if (done()) return true;
            run(1.0f / 60);
        }
        return done();
    }
    static std::string runningscene() {
        Scene* scene = Director::getInstance()->getRunningScene();
        return scene ? scene->getName() : "";
    }
    // The cast is unchecked and expects the version scene to be running. alerttitle compares the
    // scene's name first, and the tests call pressonlybutton only after an alert has been seen.
    SceneVersioncheck* layer() {
        return static_cast<SceneVersioncheck*>(
            Director::getInstance()->getRunningScene()->getChildByName("SceneVersioncheck"));
    }
    std::string alerttitle() {
        if (runningscene() != "SceneVersioncheck") return "";
        Masterscene* scene = layer();
        if (!scene || !scene->alertpopup()->isVisible()) return "";
        // The title is taken to be the first label met when parents are visited before their
        // children, so it depends on the title coming first in the popup.
        std::vector<std::string> shown;
        std::function<void(Node*)> walk = [&](Node* node) {
            if (auto* label = dynamic_cast<Label*>(node)) shown.push_back(label->getString());
            for (const auto& child : node->getChildren()) walk(child);
        };
        walk(scene->alertpopup());
        return shown.empty() ? "" : shown.front();
    }
    void pressonlybutton() {
        // The search goes depth first and ends at the first button. That is enough because the
        // alerts here offer a single one; with two it would always press the first.
        std::function<Button*(Node*)> find = [&](Node* node) -> Button* {
            if (auto* button = dynamic_cast<Button*>(node)) return button;
            for (const auto& child : node->getChildren()) {
                if (Button* b = find(child)) return b;
            }
            return nullptr;
        };
        Button* button = find(layer()->alertpopup());
        ASSERT_NE(button, nullptr);
        tap(button->convertToWorldSpace(Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2)));
    }
};

}  // namespace

TEST_F(VersioncheckScene, UpToDateGoesOnToTheTitleAfterTheFirstLaunchStep) {
    Versionserver server;
    Appconfig::shared().setserverbase(server.base());
    ASSERT_TRUE(Engine::sharedInstance()->isFirstLaunch());
    start();
    // The first-launch step must have run by the time the title appears: the platform was told of
    // it and the flag is off, so the next start would skip it.
    ASSERT_TRUE(rununtil([&] { return runningscene() == "SceneTitle"; }));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(server.app, "2");
    EXPECT_TRUE(platform->called("firstlaunch"));
    EXPECT_FALSE(Engine::sharedInstance()->isFirstLaunch());
}

TEST_F(VersioncheckScene, OutdatedAsksForTheUpdateAndStays) {
    Versionserver server;
    // The default body "1.0.0" counts as up to date in the other tests, so one step higher in the
    // last part is the smallest update there is.
    server.body = R"({"v":"1.0.1"})";
    Appconfig::shared().setserverbase(server.base());
    start();
    ASSERT_TRUE(rununtil([&] { return !alerttitle().empty(); }));
    EXPECT_EQ(alerttitle(), "バージョンアップしましょう！");
    pressonlybutton();
    EXPECT_TRUE(platform->called("openurl " + Appconfig::shared().storelink));
    EXPECT_TRUE(platform->called("shutdown"));
    // One more second shows that the scene does not go on to the title after the button has been
    // pressed.
    run(1.0f);
    EXPECT_EQ(runningscene(), "SceneVersioncheck");
}

TEST_F(VersioncheckScene, FailuresOfferARetryThatAsksAgain) {
    Versionserver server;
    server.status = 500;
    Appconfig::shared().setserverbase(server.base());
    start();
    ASSERT_TRUE(rununtil([&] { return alerttitle() == "通信不能"; }));
    EXPECT_EQ(server.requests, 1);
    // The server is put right while the alert waits. The count was still 1 when the alert
    // appeared, so the second request comes from the press.
    server.status = 200;
    pressonlybutton();
    ASSERT_TRUE(rununtil([&] { return runningscene() == "SceneTitle"; }));
    EXPECT_EQ(server.requests, 2);
}

TEST_F(VersioncheckScene, AnUnreachableServerOffersARetryThatSendsANewRequest) {
    // Gameworld points every server at a closed loopback port.
    start();
    ASSERT_TRUE(rununtil([&] { return alerttitle() == "通信不能"; }));
    // This server starts only after the first attempt has failed, so the one request it counts is
    // the retry. The retry must also use the new address and not the one from the first attempt.
    Versionserver server;
    Appconfig::shared().setserverbase(server.base());
    pressonlybutton();
    ASSERT_TRUE(rununtil([&] { return runningscene() == "SceneTitle"; }));
    EXPECT_EQ(server.requests, 1);
}

TEST_F(VersioncheckScene, WhileTheServerIsSilentThePictureWaitsOverABackdrop) {
    int fd = pointatsilentserver();
    ASSERT_GE(fd, 0);
    start();
    Node* backdrop = nullptr;
    Node* picture = nullptr;
    // Through the slide-in and well into the wait, every half second.
    for (int check = 0; check < 6; ++check) {
        run(0.5f);
        ASSERT_EQ(alerttitle(), "") << "still waiting";
        Node* canvas = layer()->canvas();
        backdrop = canvas->getChildByName("backdrop");
        ASSERT_NE(backdrop, nullptr);
        EXPECT_TRUE(backdrop->isVisible());
        // A negative order draws the backdrop behind its siblings on the canvas, so it cannot
        // cover the picture.
        EXPECT_LT(backdrop->getLocalZOrder(), 0);
        EXPECT_EQ(backdrop->getContentSize(), Size(320, 568)) << "the whole screen";
        for (const auto& child : canvas->getChildren())
            if (dynamic_cast<Sprite*>(child.get())) picture = child;
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->isVisible());
    }
    // Slid in and resting in the middle, on screen.
    EXPECT_NEAR(picture->getPositionX(), 160, 1);
    EXPECT_NEAR(picture->getPositionY(), 284, 1);
    auto* gradient = dynamic_cast<LayerGradient*>(backdrop);
    ASSERT_NE(gradient, nullptr);
    // Full opacity at both ends matters because anything less would let what lies behind shine
    // through. The colours are judged by their sum: above 540 means more than 180 of 255 on
    // average for red, green and blue.
    EXPECT_EQ(gradient->getStartOpacity(), 255);
    EXPECT_EQ(gradient->getEndOpacity(), 255);
    for (Color3B end : {gradient->getStartColor(), gradient->getEndColor()})
        EXPECT_GT(end.r + end.g + end.b, 3 * 180) << "a light backdrop, not black";
    ::close(fd);
}

TEST_F(VersioncheckScene, AServerThatNeverAnswersEndsInTheRetryAtTheRequestTimeout) {
    int fd = pointatsilentserver();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Appconfig::shared().connecttimeout, 5);
    EXPECT_EQ(Appconfig::shared().requesttimeout, 10);
    // The defaults were checked above; the request timeout is then cut from 10 to 0.3 seconds to
    // keep the test short. The connection itself succeeds, so it is this timeout and not the
    // connect timeout that ends the wait.
    Appconfig::shared().apply({{"requesttimeout", 0.3}});
    start();
    EXPECT_TRUE(rununtil([&] { return alerttitle() == "通信不能"; }, 60));
    ::close(fd);
}
