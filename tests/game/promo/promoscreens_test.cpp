// Promotion screens and ticker bands built from a document into a running scene.

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <thread>

#include "Promotestsupport.h"
#include "game/promo/NkpromoKivo2dxtools.h"
#include "game/promo/Telopx.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

// Native adverts are asked for with tags 1, 2, …; the i-mobile ask is refused for the slot "none".
class Nativeplatform : public Nkospluginrecorder {
public:
    // Records the ask and hands out the next tag. A band keeps that tag as pending, and the answer
    // brought later by notezucksnative is matched by it.
    int getzucksnative(const Nkpromotextoftelopx& entry) override {
        calls.push_back("getzucksnative " + entry.target.detail());
        return ++lasttag;
    }
    // A refusal is the tag 0 and leaves the counter alone, so the next accepted ask still gets the
    // next number.
    int getimobilenative(const Nkpromotextoftelopx& entry) override {
        calls.push_back("getimobilenative " + entry.target.detail());
        return entry.target.detail() == "none" ? 0 : ++lasttag;
    }
    // Both kinds of ask draw on this one counter, so two asks do not share a tag.
    int lasttag = 0;
};

// Builds the JSON of one ticker line. The texts are pasted in unescaped, so they must hold no
// quotes or backslashes. An empty target leaves the key out, and pps is text so that tests can
// pass values such as "1e-30".
std::string line(const std::string& text, const std::string& pps = "100", const std::string& target = "") {
    return R"({"string": ")" + text + R"(", "pps": ")" + pps +
           R"(", "textcolor": {"r": "1", "g": "1", "b": "1", "a": "1"})" +
           (target.empty() ? "" : R"(, "target": {"type": "url", "target": ")" + target + R"("})") + "}";
}

// Wraps lines into a band 22 points high at the top of the host. "random" is "no" because the
// tests address lines by index and rely on the order given here.
std::string band(const std::vector<std::string>& lines) {
    std::string texts;
    for (const auto& l : lines) texts += (texts.empty() ? "" : ",") + l;
    return R"({"pos": {"relation": 6, "x": 0, "y": -22}, "h": "22", "random": "no",
               "bgcolor": {"r": "0", "g": "0", "b": "1", "a": "1"}, "texts": [)" +
           texts + "]}";
}

// Runs a scene with a host of 320 x 480 points, in which the screens are built, and puts the
// recording platform in place of the real one. Expected positions and scroll times rest on that
// host size.
class Promoscreens : public Promoworld {
protected:
    void SetUp() override {
        Promoworld::SetUp();
        auto recorder = std::make_unique<Nativeplatform>();
        // The plain pointers are taken before the move, which leaves `recorder` empty. They do not
        // own the object and are good while Nkosplugin keeps it.
        natives = recorder.get();
        platform = recorder.get();
        Nkosplugin::setinstancefortesting(std::move(recorder));
        RefPtr<Scene> scene = Scene::create();
        host = NkpromoNode::create();
        host->setContentSize(Size(320, 480));
        scene->addChild(host);
        Director::getInstance()->runWithScene(scene);
        run(0.1f);
    }

    // The client with `document` applied, then the screen prepared over the host.
    Node* show(const std::string& document, const std::string& name = "screentitle") {
        // The document is applied before the host asks, so the screen is built at once. In the
        // other order the host would wait for its next ask, up to a second later.
        EXPECT_TRUE(Nkpromoclientx::createwithoutrequestfortesting()->applyreply(200, document));
        host->prepareAsScreen(name, host->getContentSize(), host, nullptr);
        run(0.05f);
        // The screen is the newest child of the host. Null means that nothing was built, so tests
        // assert the result before using it.
        return host->getChildrenCount() ? host->getChildren().back().get() : nullptr;
    }

    // Shows the document and returns its single band, or null when there is none, which callers
    // must assert against.
    Telopx* onlyband(const std::string& document) {
        show(document);
        EXPECT_EQ(host->telops().size(), 1u);
        return host->telops().empty() ? nullptr : host->telops().front().get();
    }

    // Joins the labels of a line in child order, because a long line is split over several of
    // them. Children that are not labels are passed over.
    static std::string textof(Node* line) {
        std::string text;
        for (const auto& child : line->getChildren()) {
            if (auto* label = dynamic_cast<Label*>(child.get())) text += label->getString();
        }
        return text;
    }
    // Looks at the direct children and their own visible flag. Waiting lines and resting cycle
    // buttons are hidden, not removed, so this shows whose turn it is.
    static std::vector<Node*> visiblechildren(Node* node) {
        std::vector<Node*> shown;
        for (const auto& child : node->getChildren()) {
            if (child->isVisible()) shown.push_back(child);
        }
        return shown;
    }

    RefPtr<NkpromoNode> host;
    Nativeplatform* natives = nullptr;
};

}  // namespace

TEST_F(Promoscreens, BeforeTheDocumentArrivesTheHostAsksAgainEverySecond) {
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    host->prepareAsScreen("screentitle", host->getContentSize(), host, nullptr);
    run(2.5f);
    EXPECT_EQ(host->getChildrenCount(), 0u);
    // The document arrives at 2.5 s, nothing is built at 3.0 s, and the screen is there by 3.6 s.
    // The arrival by itself builds nothing: the host notices it at its next ask.
    ASSERT_TRUE(client->applyreply(200, R"({"screens": {"screentitle": {"images": [{"pos": {}}]}}})"));
    run(0.5f);
    EXPECT_EQ(host->getChildrenCount(), 0u) << "the next ask is still under way";
    run(0.6f);
    ASSERT_EQ(host->getChildrenCount(), 1u);
    EXPECT_EQ(host->getChildren()[0]->getChildrenCount(), 1u);
    // Three more seconds leave room for several asks; a host still asking could show up here as a
    // second screen node.
    run(3);
    EXPECT_EQ(host->getChildrenCount(), 1u) << "once built, no more asking";
}

TEST_F(Promoscreens, ItemsArePlacedFromTheirRelationAndTwoMatchingScreensShareOneNode) {
    const std::string picture = pngbase64(40, 20);
    Node* screen = show(R"({"images": {"p": {"data": ")" + picture + R"("}}, "screens": {
        "screen.*": {"images": [{"image": "p", "pos": {"relation": 16, "x": -20, "y": -10}}]},
        "screentitle": {"buttons": [{"off": "p", "on": "p", "pos": {"relation": 4, "x": 160, "y": 112}}],
                        "images": [{"image": "p", "pos": {"relation": 9, "x": 5, "y": 0}, "blink": "yes"}],
                        "telops": [)" +
                        band({line("a")}) + R"(]},
        "screengacha": {"images": [{"image": "p"}]}}})");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->getContentSize(), Size(320, 480));
    ASSERT_EQ(screen->getChildrenCount(), 4u) << "one picture of the first screen, three items of the second";
    // The children stand in pattern order, and within a screen the button comes before the image
    // and the image before the band. The indexes below rely on this.
    const auto& items = screen->getChildren();
    // The relation picks the point of the 320 x 480 host from which x and y count. 16 is the top
    // right corner, (320 - 20, 480 - 10) = (300, 470); 4 is the bottom left, which leaves (160,
    // 112) as written; 9 is the centre, (160 + 5, 240); 6 is the top left, (0, 480 - 22) = (0,
    // 458).
    EXPECT_EQ(items[0]->getPosition(), Vec2(300, 470));
    EXPECT_TRUE(dynamic_cast<Button*>(items[1].get()));
    EXPECT_EQ(items[1]->getPosition(), Vec2(160, 112));
    EXPECT_EQ(items[1]->getContentSize(), Size(20, 10)) << "a 2x picture is half as many points";
    EXPECT_EQ(items[2]->getPosition(), Vec2(165, 240));
    EXPECT_TRUE(dynamic_cast<Telopx*>(items[3].get()));
    EXPECT_EQ(items[3]->getPosition(), Vec2(0, 458));
    EXPECT_EQ(items[3]->getContentSize(), Size(320, 22));

    // The blinking picture: 0.5 s shown, 0.5 s hidden.
    run(0.3f);
    // Compares two moments half a second apart instead of expecting a fixed state, so the test
    // does not depend on when the blinking began.
    bool before = items[2]->isVisible();
    run(0.5f);
    EXPECT_NE(items[2]->isVisible(), before);
    EXPECT_TRUE(items[0]->isVisible());
}

TEST_F(Promoscreens, ACycleOfThreeShowsEachForItsFrametimeInTurn) {
    const std::string picture = pngbase64(40, 20);
    Node* screen = show(R"({"images": {"p": {"data": ")" + picture + R"("}}, "screens": {"screentitle": {
        "cyclebuttons": [{"name": "cycle", "frametime": "2", "buttons": [
            {"off": "p", "on": "p", "name": "first"}, {"off": "p", "on": "p"}, {"off": "p", "on": "p"}]}]}}})");
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->getChildrenCount(), 3u);
    // The name of the cycle replaces the buttons' own, even for the one called "first".
    for (const auto& button : screen->getChildren()) EXPECT_EQ(button->getName(), "cycle");
    // Gives the index of the visible button, or -1 when none is shown. All three stay children of
    // the screen throughout, and the cycle just switches which one is visible.
    auto shown = [&] {
        std::vector<Node*> visible = visiblechildren(screen);
        EXPECT_EQ(visible.size(), 1u);
        for (std::size_t i = 0; i < 3; ++i) {
            if (!visible.empty() && screen->getChildren()[i].get() == visible[0]) return static_cast<int>(i);
        }
        return -1;
    };
    EXPECT_EQ(shown(), 0);
    // show() has already run 0.05 s, so the checks fall at about 2.05, 4.05, 6.05 and 8.05 s, just
    // after each switch and not on its edge. The third one shows the cycle wrapping round to
    // button 0.
    for (int expected : {1, 2, 0, 1}) {
        run(2.0f);
        EXPECT_EQ(shown(), expected);
    }
}

TEST_F(Promoscreens, ButtonsOpenTheirTargetsAndKindZeroDoesNothing) {
    const std::string picture = pngbase64(40, 20);
    Node* screen = show(R"({"images": {"p": {"data": ")" + picture + R"("}}, "screens": {"screentitle": {"buttons": [
        {"off": "p", "on": "p", "pos": {"relation": 4, "x": 50, "y": 50}, "target": {"type": "url", "target": "https://example.org/"}},
        {"off": "p", "on": "p", "pos": {"relation": 4, "x": 150, "y": 50}, "target": {"type": "url", "target": "javascript:top.x=1"}},
        {"off": "p", "on": "p", "pos": {"relation": 4, "x": 250, "y": 50}}]}}})");
    ASSERT_TRUE(screen);
    // Relation 4 keeps x and y as written, so each tap lands on the position of one button.
    for (float x : {50.f, 150.f, 250.f}) tap(Vec2(x, 50));
    std::vector<std::string> opened;
    for (const auto& call : platform->calls) {
        // Calls that do not begin with "open" are left out, so that anything else the platform
        // records does not disturb the comparison.
        if (call.rfind("open", 0) == 0) opened.push_back(call);
    }
    // The javascript address is refused and the button without a target has nothing to open, so
    // one call is left.
    EXPECT_EQ(opened, std::vector<std::string>{"openurl https://example.org/"});
}

TEST_F(Promoscreens, ALineScrollsAcrossTheBandAtItsSpeedThenTheNextStartsAfterThePause) {
    Telopx* telop = onlyband(R"({"screens": {"screentitle": {"telops": [)" + band({line("いち"), line("に")}) + "]}}}");
    ASSERT_TRUE(telop);
    ASSERT_EQ(telop->lines().size(), 2u);
    Node* first = telop->lines()[0];
    Node* second = telop->lines()[1];
    EXPECT_EQ(textof(first), "いち");
    EXPECT_LE(first->getContentSize().height, 22);
    // (band width + line width) / speed: 320 + 180 points at 100 points per second is 5 s.
    const float scroll = (320 + first->getContentSize().width) / 100;
    EXPECT_EQ(telop->current(), first);
    // With the 0.05 s from show() the first check falls 0.15 s before the end of the scroll and
    // the second 0.15 s after it. By then the line rests at minus its own width, just past the
    // left edge, and the pause has begun.
    run(scroll - 0.2f);
    EXPECT_GT(first->getPositionX(), -first->getContentSize().width);
    run(0.3f);
    EXPECT_FLOAT_EQ(first->getPositionX(), -first->getContentSize().width);
    EXPECT_FALSE(second->isVisible());
    run(1.0f);
    EXPECT_EQ(telop->current(), second) << "after the 1 s pause";
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // The extra 1.1 s covers the pause after the second line, plus a margin that is short enough
    // for the first line to be still on its way.
    run((320 + second->getContentSize().width) / 100 + 1.1f);
    EXPECT_EQ(telop->current(), first) << "the loop starts again";
}

TEST_F(Promoscreens, LongTextIsCutIntoNarrowLabelsAndBlankLinesAreLeftOut) {
    std::string longtext;
    // 240 characters of three bytes each in UTF-8, so a cut made at a byte count could split one.
    // Joining the labels below would reveal that.
    for (int i = 0; i < 120; ++i) longtext += "長い";
    Telopx* telop = onlyband(R"({"screens": {"screentitle": {"telops": [)" +
                             band({line(longtext), line(""), line("speedless", "0"), line("a", "-5")}) + "]}}}");
    ASSERT_TRUE(telop);
    // Four lines were given and one remains. The others have no text, or a speed of zero or below,
    // with which they could not cross the band.
    ASSERT_EQ(telop->lines().size(), 1u);
    Node* node = telop->lines()[0];
    EXPECT_GT(node->getChildrenCount(), 1u);
    EXPECT_EQ(textof(node), longtext) << "no character is cut or lost";
    float x = 0;
    for (const auto& piece : node->getChildren()) {
        EXPECT_LT(piece->getContentSize().width, Telopx::kMaxlabelwidth);
        // Each label starts exactly where the one before it ends, so the cuts leave no gaps or
        // overlaps in the passing text.
        EXPECT_FLOAT_EQ(piece->getPositionX(), x);
        x += piece->getContentSize().width;
    }
    // The width of the line must be the sum of its labels, because the scroll time is worked out
    // from it.
    EXPECT_FLOAT_EQ(node->getContentSize().width, x);
}

TEST_F(Promoscreens, TapsOpenTheTargetOfTheLineNowPassing) {
    Telopx* telop = onlyband(R"({"screens": {"screentitle": {"telops": [)" +
                             band({line("open", "100", "https://example.org/news"), line("plain")}) + "]}}}");
    ASSERT_TRUE(telop);
    // The middle of the band's height. The line has only just entered at x = 320, so a tap at x =
    // 100 hits the band and not the text: the whole band answers for the current line.
    Vec2 inside = telop->convertToWorldSpace(Vec2(100, 11));
    tap(inside);
    EXPECT_TRUE(platform->called("openurl https://example.org/news"));
    EXPECT_TRUE(played("btn.ogg"));
    run(0.05f);
    EXPECT_FALSE(telop->isVisible()) << "the band flashes";
    // Hidden shortly after the tap and visible again 0.6 s later, so the flash must end by itself
    // and leave the band shown.
    run(0.6f);
    EXPECT_TRUE(telop->isVisible());

    run((320 + telop->lines()[0]->getContentSize().width) / 100 + 1.1f);
    ASSERT_EQ(telop->current(), telop->lines()[1].get());
    // Calls and sounds of the first tap are cleared, or they would pass for an answer to the
    // second.
    platform->calls.clear();
    kivo::AudioEngine::getInstance()->clearRecordedCalls();
    tap(inside);
    EXPECT_TRUE(platform->calls.empty());
    EXPECT_TRUE(played("btn.ogg")) << "a line without a target only answers with the cancel sound";
    kivo::AudioEngine::getInstance()->clearRecordedCalls();
    tap(telop->convertToWorldSpace(Vec2(100, -30)));
    EXPECT_TRUE(playedeffects().empty()) << "a touch outside the band is not the band's";
}

TEST_F(Promoscreens, ABandOfOnlyPlaceholdersWaitsAndAnswersWithCancel) {
    // The only entry is a request for a native advert, and its target "none" makes the platform
    // refuse it. No line can ever come from it.
    Telopx* telop = onlyband(
        R"({"screens": {"screentitle": {"telops": [)" +
        band(
            {R"({"string": "imobilenative", "pps": "60", "textcolor": {}, "target": {"type": "url", "target": "none"}})"}) +
        "]}}}");
    ASSERT_TRUE(telop);
    EXPECT_TRUE(platform->called("getimobilenative none"));
    EXPECT_TRUE(telop->imobilepending().empty()) << "a refused ask is dropped";
    EXPECT_TRUE(telop->lines().empty());
    run(2);
    // With no lines there is no current one either, so both the two seconds of running and this
    // tap must cope with a missing line.
    tap(telop->convertToWorldSpace(Vec2(100, 11)));
    EXPECT_TRUE(played("btn.ogg"));
}

TEST_F(Promoscreens, AZucksAnswerIsShownRightAfterTheLineNowScrolling) {
    const std::string zucks =
        R"({"string": "zucksnative", "pps": "80", "textcolor": {}, "target": {"type": "url", "target": "frame-1"}})";
    Telopx* telop = onlyband(R"({"screens": {"screentitle": {"telops": [)" +
                             band({line("one"), zucks, line("two"), line("three"), line("four")}) + "]}}}");
    ASSERT_TRUE(telop);
    EXPECT_TRUE(platform->called("getzucksnative frame-1"));
    ASSERT_EQ(telop->zuckspending(), std::vector<int>{1});
    // The placeholder is not a line itself: five texts give four lines, so index 1 is "two" and
    // not the awaited advert.
    ASSERT_EQ(telop->lines().size(), 4u);
    Node* two = telop->lines()[1];
    // Held as a pointer, because the advert will be inserted before this line and move it from
    // index 2 to 3.
    Node* three = telop->lines()[2];
    run((320 + telop->lines()[0]->getContentSize().width) / 100 + 1.1f);
    ASSERT_EQ(telop->current(), two);

    Teloptextwithimpurl advert;
    advert.text.text = "広告です";
    advert.text.speed = 80;
    advert.text.placement = 1;
    Nkpromoclientx::peekInstance()->notezucksnative(advert, 7);
    EXPECT_EQ(telop->lines().size(), 4u) << "a tag that was never asked for is ignored";
    // The same answer under tag 1, the one handed out when the band was built, is now accepted,
    // and the tag leaves the pending list.
    Nkpromoclientx::peekInstance()->notezucksnative(advert, 1);
    ASSERT_EQ(telop->lines().size(), 5u);
    EXPECT_TRUE(telop->zuckspending().empty());
    // The advert lands at index 2, right after "two", which is scrolling at index 1. The order is
    // now one, two, advert, three, four.
    EXPECT_EQ(textof(telop->lines()[2]), "広告です");
    run((320 + two->getContentSize().width) / 100 + 1.1f);
    EXPECT_EQ(textof(telop->current()), "広告です");
    // Divided by 80, the advert's own speed, where the other lines run at 100.
    run((320 + telop->current()->getContentSize().width) / 80 + 1.1f);
    EXPECT_EQ(telop->current(), three);

    // Tag 1 was used up by the first answer, so repeating it must not insert the advert again.
    Nkpromoclientx::peekInstance()->notezucksnative(advert, 1);
    EXPECT_EQ(telop->lines().size(), 5u) << "each ask is answered once";
}

TEST_F(Promoscreens, EveryPassOfALineRequestsItsImpressionAddress) {
    httplib::Server server;
    // Atomic, because the server's threads count it up while the test reads it.
    std::atomic<int> impressions{0};
    server.Get("/imp", [&](const httplib::Request&, httplib::Response& response) {
        ++impressions;
        response.set_content("{}", "application/json");
    });
    server.set_keep_alive_max_count(1);
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    // The band holds nothing but a placeholder, so it stands still until the answer below gives it
    // a line. Counting therefore starts at a known moment.
    Telopx* telop = onlyband(
        R"({"screens": {"screentitle": {"telops": [)" +
        band(
            {R"({"string": "zucksnative", "pps": "100", "textcolor": {}, "target": {"type": "url", "target": "f"}})"}) +
        "]}}}");
    ASSERT_TRUE(telop);
    Teloptextwithimpurl advert;
    advert.text.text = "ad";
    advert.text.speed = 400;
    advert.impurl = "http://127.0.0.1:" + std::to_string(port) + "/imp";
    Nkpromoclientx::peekInstance()->notezucksnative(advert, 1);
    ASSERT_EQ(telop->current(), telop->lines()[0].get()) << "the waiting band starts with its first line";
    // One pass is the way across at 400 points per second plus the pause of 1 s.
    const float pass = (320 + telop->lines()[0]->getContentSize().width) / 400 + 1.0f;
    // Passes begin at 0, at one pass and at two passes, so 0.2 s after the second has ended the
    // third is under way and three addresses have been requested.
    run(pass * 2 + 0.2f);
    // The requests need real time to reach the server, so a few more frames are run, at most 100,
    // until the third has been counted.
    for (int i = 0; i < 100 && impressions < 3; ++i) run(0.02f);
    server.stop();
    serving.join();
    EXPECT_EQ(impressions, 3);
}

TEST_F(Promoscreens, StopHidesEveryLineAndStartBeginsAgainFromTheFirst) {
    Telopx* telop = onlyband(R"({"screens": {"screentitle": {"telops": [)" + band({line("one"), line("two")}) + "]}}}");
    ASSERT_TRUE(telop);
    run(1);
    host->stoptelops();
    EXPECT_TRUE(visiblechildren(telop).empty());
    EXPECT_FALSE(telop->current());
    // A line needs at least 320 / 100 = 3.2 s to cross, so within ten seconds a later line would
    // appear if the scrolling or its pause were still counting.
    run(10);
    EXPECT_TRUE(visiblechildren(telop).empty()) << "nothing scrolls while stopped";
    host->starttelops();
    EXPECT_EQ(telop->current(), telop->lines()[0].get());
    EXPECT_EQ(visiblechildren(telop).size(), 1u);
}

TEST_F(Promoscreens, AHostileDocumentShowsNothingHarmfulAndTheGameGoesOn) {
    const std::string huge = pngbase64(Nkpromodocument::kLimits.pictureside + 1, 2);
    // "(((" is no valid expression and builds nothing, so the screen comes from "screen.*" alone.
    // That one combines refused pictures, a negative frametime, buttons without pictures and a
    // speed so small that its line would take about 10^32 seconds to cross.
    Node* screen = show(R"({"images": {"huge": {"data": ")" + huge + R"("}, "junk": {"data": "!!!"}}, "screens": {
        "(((": {"images": [{"image": "huge"}]},
        "screen.*": {
            "buttons": [{"off": "huge", "on": "junk", "target": {"type": "url", "target": "javascript:top.x=1"}}],
            "images": [{"image": "huge"}],
            "cyclebuttons": [{"frametime": "-1", "buttons": [{}, {}]}],
            "telops": [)" +
                        band({line("x", "1e-30"), line("tap", "100", "javascript:alert(1)")}) + R"(]}}})");
    // The screen node is built all the same: bad parts cost themselves and not the whole screen.
    ASSERT_TRUE(screen);
    run(3);
    for (Telopx* telop : {host->telops().at(0).get()}) tap(telop->convertToWorldSpace(Vec2(10, 10)));
    tap(Vec2(160, 240));
    // Searches the text of every recorded call, so the refused address may not reach the platform
    // in any form.
    for (const auto& call : platform->calls) EXPECT_EQ(call.find("javascript"), std::string::npos) << call;
    // Neither the oversized picture nor the unreadable one may leave a texture behind, although
    // buttons and images name them.
    EXPECT_EQ(Nkpromoclientx::peekInstance()->texturecache()->getTextureCount(), 0u);
}
