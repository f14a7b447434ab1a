// The bridge's own logic against the kits' stand-ins, without a JVM (every platform method is
// then missing and answers its default): ads, native adverts, the ad network's text adverts,
// tournaments and the launch's kits.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "Jnitestsupport.h"
#include "game/platform/android/Nativeplugin.h"
#include "game/platform/android/Rankershandlers.h"
#include "game/promo/Nkpromoclientx.h"
#include "game/util/Nkrandom.h"

namespace {

// Writes each advert as one line, "tag text / subtext", with " picture" added when a texture came
// along, so a test can compare a whole result as a single string.
struct Heard : Protocol_nkosplugin {
    std::vector<std::string> adverts, endtimes;
    int starts = 0;
    void adnativeresult(const Adnativeresult& result) override {
        adverts.push_back(std::to_string(result.tag) + " " + result.text + " / " + result.subtext +
                          (result.texture ? " picture" : ""));
    }
    void rankerscompetitionavailable(const std::string& endtime) override { endtimes.push_back(endtime); }
    void rankersstartcompetitiongame() override { ++starts; }
};

// The picture is 2 x 2 pixels of 4 bytes each, hence 16 bytes. Without a picture the texture is
// null, which is what the plugin has to tell apart.
kivo::RefPtr<imobile::Nativead> advert(const std::string& title, bool picture) {
    return kivo::RefPtr<imobile::Nativead>(new imobile::Nativead(
        title, title + " description",
        picture ? kivo::Texture2D::createWithPixels(std::vector<uint8_t>(16, 255), 2, 2) : nullptr));
}

using Bridge = Bridgeworld;

}  // namespace

TEST(Cipherpair, TheNameRepeatedOrCutToSixteenAndTheSameReversed) {
    // The second text is made from the reversed name, which is then repeated or cut to 16; it is
    // not the first text read backwards. For "abc" it starts "cba", while the first text reversed
    // would start "acb".
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"abc", "abcabcabcabcabca", "cbacbacbacbacbac"},
        {"twentycharacterslong", "twentycharacters", "gnolsretcarahcyt"},
        {"stamprally2", "stamprally2stamp", "2yllarpmats2ylla"},
        {"sixteencharacter", "sixteencharacter", "retcarahcneetxis"},
    };
    for (const auto& [name, key, parameter] : cases) {
        auto pair = NkosPluginAndroid::cipherpair(name);
        EXPECT_EQ(pair.first, key) << name;
        EXPECT_EQ(pair.second, parameter) << name;
    }
}

TEST_F(Bridge, TheSharedInstanceMakesTheInterstitialAndTheLaunchStartsTheKits) {
    // The fixture clears the kit's calls before it makes and installs the plugin, so this entry
    // comes from that setup and not from a request to show an ad.
    EXPECT_EQ(NendInterstitialModule::calls, std::vector<std::string>{"createNADInterstitial 456789"});
    plugin->showInterstitialAd(NKAdtype_banner);
    plugin->showInterstitialAd(NKAdtype_interstitial);
    EXPECT_EQ(NendInterstitialModule::calls.back(), "showNADInterstitialView");
    // The calls are the creation and one show: asking for a banner does not reach the interstitial
    // kit.
    EXPECT_EQ(NendInterstitialModule::calls.size(), 2u);

    Appconfig::shared().rankersappkey = "a secret of thirty-two characters";
    plugin->startkits();
    EXPECT_EQ(RankersBridge::calls, (std::vector<std::string>{"setup rankersappid14", "set_delegate"}));
    EXPECT_EQ(imobile::Adsmodule::calls, std::vector<std::string>{"registerSpotInline 12345 234567 345678"});
    Heard heard;
    plugin->addListener(&heard);
    // The delegate exists only after startkits() has set it. The competition appearing and a game
    // starting are two separate events, and together they must count as one start.
    RankersBridge::delegate()->didCompetitionAppear();
    RankersBridge::delegate()->startGame("competition 9");
    EXPECT_EQ(heard.starts, 1);
    // The plugin keeps running until teardown while the listener is a local, so it is taken off
    // the list before it goes out of scope.
    plugin->removeListener(&heard);
}

TEST_F(Bridge, AdSetsShowTheBannerExactlyWhenADrawGaveIt) {
    imobile::Adsmodule::displaysize = {720, 1280};
    // With a single entry the weighted draw covers the whole range, so the lowest and the highest
    // draw must both choose it.
    for (uint32_t draw : {0u, 0xFFFFFFFFu}) {
        Nkrandom::setsourcefortesting([draw] { return draw; });
        imobile::Adsmodule::calls.clear();
        plugin->refreshads({{{NKAdtype_banner, 1}}}, false);
        int first = plugin->bannerviewid();
        EXPECT_GE(first, 0);
        // The fourth number is the top position: 1280 * 0.835 = 1068.8, cut to 1068.
        EXPECT_EQ(imobile::Adsmodule::calls, std::vector<std::string>{"show 345678 1 0 1068 1"}) << "0.835 of 1280";
        plugin->refreshads({{{NKAdtype_banner, 1}}}, true);
        EXPECT_EQ(imobile::Adsmodule::calls.at(1), "setVisibility " + std::to_string(first) + " 0")
            << "the old banner goes before a new one comes";
        plugin->refreshads({{{NKAdtype_interstitial, 1}}}, false);
        // A set that yields no banner, or no set at all, leaves the view id at -1, which stands
        // for "no banner up".
        EXPECT_EQ(plugin->bannerviewid(), -1);
        plugin->refreshads({}, false);
        EXPECT_EQ(plugin->bannerviewid(), -1);
    }
    Nkrandom::setsourcefortesting(nullptr);
    imobile::Adsmodule::calls.clear();
    plugin->toggleAd(NKAdtype_interstitial, true);
    plugin->returnWebView();
    EXPECT_TRUE(imobile::Adsmodule::calls.empty()) << "no banner up, nothing to show again";
}

TEST_F(Bridge, NativeAdvertsAnswerTheirViewOnceEachWithAPicture) {
    Heard heard;
    plugin->addListener(&heard);
    int first = plugin->getimobilenative("111111");
    int second = plugin->getimobilenative("222222");
    EXPECT_EQ(second, first + 1);
    const auto& views = jni::NkNativeImobileView::views();
    ASSERT_EQ(views.size(), 2u);

    imobile::Nativeadanswer answer{{advert("one", true), advert("two", false)}, 0};
    // Two numbers are in play: the kit answers by request id, while the listener and later taps
    // know the advert by the tag that getimobilenative() returned.
    ASSERT_TRUE(imobile::Adsmodule::answer(views[0]->requestid(), answer));
    EXPECT_EQ(heard.adverts, std::vector<std::string>{std::to_string(first) + " one / one description picture"});
    // The same answer again hands out its next advert, which has no picture: nobody is told.
    imobile::Adsmodule::answer(views[1]->requestid(), answer);
    EXPECT_EQ(heard.adverts.size(), 1u);
    // All handed out: nothing more.
    imobile::Adsmodule::answer(views[1]->requestid(), answer);
    EXPECT_EQ(views[1]->ad()->getAdTitle(), "two");

    // A result that carries nothing but the tag is enough for a tap, since the advert is looked up
    // by it. The unknown tag 999 is ignored, so the advert counts one click.
    Adnativeresult tapped;
    tapped.tag = first;
    tapped.doclick();
    plugin->clickimobilenativead(999);
    EXPECT_EQ(views[0]->ad()->clicks(), 1);

    // The ids are copied out first, because the purge empties the list of views they are read
    // from.
    int requestone = views[0]->requestid(), requesttwo = views[1]->requestid();
    imobile::Adsmodule::calls.clear();
    plugin->purgeimobileviewcache();
    EXPECT_TRUE(jni::NkNativeImobileView::views().empty());
    EXPECT_EQ(imobile::Adsmodule::calls,
              (std::vector<std::string>{"removeNativeAdCallback " + std::to_string(requestone),
                                        "removeNativeAdCallback " + std::to_string(requesttwo)}));
    EXPECT_FALSE(imobile::Adsmodule::answer(requestone, answer)) << "a purged request is never answered";
    plugin->removeListener(&heard);
}

TEST_F(Bridge, TickerAdvertsReachThePromotionClient) {
    struct Ticker : Protocol_nkpromoclientx {
        std::vector<std::string> lines;
        std::vector<int> tags;
        // std::to_string writes a float with six decimals, which is why a speed of 80 shows up as
        // 80.000000 in the expected line.
        void imobilenativerequestfinished(const Nkpromotextoftelopx& entry, int tag) override {
            lines.push_back(entry.text + " @" + std::to_string(entry.speed) + " -> " +
                            std::to_string(entry.target.kind) + ":" + entry.target.detail());
            tags.push_back(tag);
        }
        void zucksnativerequestfinished(const Teloptextwithimpurl& line, int tag) override {
            lines.push_back("zucks " + line.text.text);
            tags.push_back(tag);
        }
    } ticker;
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    client->addListener(&ticker);

    Nkpromotextoftelopx entry;
    entry.speed = 80;
    entry.target.kind = Nkpromonewtargetx::Nktargettype_imobilenative;
    entry.target._detail = "333333";
    // The spot id goes out with the request, and the entry that comes back holds the tag in its
    // place. A text advert needs no picture: the ticker hears the title and description joined by
    // a space, where a picture advert without one is dropped.
    int tag = plugin->getimobilenative(entry);
    EXPECT_EQ(imobile::Adsmodule::calls.back(), "getNativeAdData 333333 1 text");
    imobile::Nativeadanswer answer{{advert("新作", false)}, 0};
    imobile::Adsmodule::answer(jni::NkNativeImobileView::views().back()->requestid(), answer);
    EXPECT_EQ(ticker.lines, std::vector<std::string>{"新作 新作 description @80.000000 -> 4:" + std::to_string(tag)});
    EXPECT_EQ(ticker.tags, std::vector<int>{tag});

    // Without an activity there is no advertising id: the frame alone goes out. A "no_ad" reply
    // fires its impression at once and the ticker hears an empty line.
    httplib::Server server;
    // The server's thread counts while the test's loop reads, so the counter is atomic. The plain
    // query string is written by that thread too, and is therefore read only after the join.
    std::atomic<int> impressions{0};
    std::string query;
    server.Get("/opt/native/api/v1", [&](const httplib::Request& request, httplib::Response& response) {
        query = request.target;
        // The impression address points back to this same server, with the port taken from the
        // request, so fetching it raises the counter.
        std::string base = "http://127.0.0.1:" + std::to_string(request.local_port);
        response.set_content(R"({"status":"no_ad","imp_url":")" + base + R"(/imp"})", "application/json");
    });
    server.Get("/imp", [&](const httplib::Request&, httplib::Response&) { ++impressions; });
    // Any free port will do; it has to be known before the endpoint is set and the request goes
    // out.
    int port = server.bind_to_any_port("127.0.0.1");
    // Bound already: the first request waits in the backlog until the loop runs.
    std::thread serving([&] { server.listen_after_bind(); });
    Appconfig::shared().zucksendpoint = "http://127.0.0.1:" + std::to_string(port);
    entry.target.kind = Nkpromonewtargetx::Nktargettype_url;
    // The entry is reused with another kind and detail. For this network the detail is the frame
    // id, which appears unchanged in the query.
    entry.target._detail = "_frame7";
    int id = plugin->getzucksnative(entry);
    // poll() moves the network along and frame() runs the queued callbacks, so both are needed in
    // each round. The loop ends once the second line and the impression are in; the limit of 500
    // rounds keeps a missing reply from hanging the test.
    for (int i = 0; i < 500 && (ticker.lines.size() < 2 || impressions == 0); ++i) {
        kivo::HttpClient::getInstance()->poll(10);
        frame();
    }
    // The server must stop before the join, or the thread would keep listening. The join must come
    // before the locals go, since the handlers refer to them and destroying a joinable thread ends
    // the process.
    server.stop();
    serving.join();
    EXPECT_EQ(query, "/opt/native/api/v1?frameid=_frame7");
    EXPECT_EQ(ticker.lines.back(), "zucks ");
    EXPECT_EQ(ticker.tags.back(), id);
    EXPECT_EQ(impressions, 1);
    client->removeListener(&ticker);
    // The client is shared, so it is reset after the listener has left it.
    Nkpromoclientx::resetfortesting();
}

TEST_F(Bridge, ACompetitionIsAnnouncedWithItsLocalEndTime) {
    const char* saved = std::getenv("TZ");
    // The value is copied because a later setenv() may invalidate the pointer from getenv(). After
    // that the pointer only tells whether the variable was set at all.
    std::string zone = saved ? saved : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Heard heard;
    plugin->addListener(&heard);
    plugin->rankersupdatecompetition();
    ASSERT_EQ(RankersBridge::handlers.size(), 1u);
    auto& handler = *RankersBridge::handlers[0];
    struct Case {
        int type;
        const char* body;
    };
    // An announcement needs type 4, a success that is the boolean true, and an end time that can
    // be turned into a date. The first two rows meet this; the others fail on type, false, "true"
    // as text, a missing competition, a number far too large and text that is not JSON.
    const Case cases[] = {
        {4, R"({"success":true,"competition":{"end_at_unixtime":0}})"},
        {4, R"({"success":true,"competition":{"end_at_unixtime":1798761599}})"},
        {3, R"({"success":true,"competition":{"end_at_unixtime":0}})"},
        {4, R"({"success":false,"competition":{"end_at_unixtime":0}})"},
        {4, R"({"success":"true","competition":{"end_at_unixtime":0}})"},
        {4, R"({"success":true})"},
        {4, R"({"success":true,"competition":{"end_at_unixtime":1e300}})"},
        {4, "not json"},
    };
    for (const Case& c : cases) handler.handler(c.type, c.body, "");
    // Exactly two entries also show that the bad replies were dropped without an empty
    // announcement. The hour has no leading zero, while month, day, minutes and seconds do.
    EXPECT_EQ(heard.endtimes, (std::vector<std::string>{"1970/01/01 0:00:00", "2026/12/31 23:59:59"}));
    plugin->removeListener(&heard);
    // A variable that was never set is removed rather than set to empty, and tzset() must follow
    // for the C library to take up the change.
    if (saved) {
        ::setenv("TZ", zone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(Bridge, ScoresArePostedWithTheirYenText) {
    // The score goes out twice, as a number and as text with the yen sign in front and no digit
    // grouping. Zero is posted like other scores.
    plugin->rankerspostscore(1234);
    plugin->rankerspostscore(0);
    plugin->rankersshowcompetition();
    plugin->rankersdisposescore();
    EXPECT_EQ(RankersBridge::calls, (std::vector<std::string>{"post_score 1234 ￥1234", "post_score 0 ￥0",
                                                              "show_competition", "dispose_score"}));
    // The first handler belongs to the first post. The raw pointer is only borrowed, as the list
    // of handlers keeps the object alive.
    auto* posted = dynamic_cast<PostScoreHandler*>(RankersBridge::handlers.at(0).get());
    ASSERT_NE(posted, nullptr);
    posted->handler(4, R"({"success":true})", "");
    EXPECT_TRUE(posted->succeeded());
}

TEST_F(Bridge, WithoutAnActivityEveryMethodAnswersItsDefault) {
    jni::NativePlugin::detach();
    // Saving has nowhere to go, so it does nothing and the read that follows gives empty text
    // instead of "v".
    plugin->safeSave("abc", "v");
    EXPECT_EQ(plugin->safeRead("abc"), "");
    // The defaults differ by method: reporting a score answers 1, while asking for an achievement
    // answers 0.
    EXPECT_EQ(plugin->reporttoworldrankings(10, Leaderboardx_bestscore), 1);
    EXPECT_EQ(plugin->getcompletedachievement("a"), 0);
    EXPECT_TRUE(plugin->getIapdetailsForIap(Appconfig::shared().productprefix + "_candy_1").failed());
    // The number of candies for a product id is still given although the store details for a
    // product have just failed.
    EXPECT_EQ(plugin->candiesForIap(Appconfig::shared().productprefix + "_candy_6"), 328);
}
