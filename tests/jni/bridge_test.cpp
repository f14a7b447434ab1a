// The bridge's own logic against the kits' stand-ins, without a JVM (every platform method is
// then missing and answers its default): ads, native adverts, the ad network's text adverts,
// tournaments and the launch's kits.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "Jnitestsupport.h"
#include "game/frame/Nkrandom.h"
#include "game/platform/android/Nativeplugin.h"
#include "game/platform/android/Rankershandlers.h"

namespace {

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

kivo::RefPtr<imobile::Nativead> advert(const std::string& title, bool picture) {
    return kivo::RefPtr<imobile::Nativead>(new imobile::Nativead(
        title, title + " description", picture ? kivo::Texture2D::createWithPixels(std::vector<uint8_t>(16, 255), 2, 2) : nullptr));
}

using Bridge = Bridgeworld;

}  // namespace

TEST(Cipherpair, TheNameRepeatedOrCutToSixteenAndTheSameReversed) {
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
    EXPECT_EQ(NendInterstitialModule::calls, std::vector<std::string>{"createNADInterstitial 456789"});
    plugin->showInterstitialAd(NKAdtype_banner);
    plugin->showInterstitialAd(NKAdtype_interstitial);
    EXPECT_EQ(NendInterstitialModule::calls.back(), "showNADInterstitialView");
    EXPECT_EQ(NendInterstitialModule::calls.size(), 2u);

    Appconfig::shared().rankersappkey = "a secret of thirty-two characters";
    plugin->startkits();
    EXPECT_EQ(RankersBridge::calls, (std::vector<std::string>{"setup rankersappid14", "set_delegate"}));
    EXPECT_EQ(imobile::Adsmodule::calls, std::vector<std::string>{"registerSpotInline 12345 234567 345678"});
    Heard heard;
    plugin->addListener(&heard);
    RankersBridge::delegate()->didCompetitionAppear();
    RankersBridge::delegate()->startGame("competition 9");
    EXPECT_EQ(heard.starts, 1);
    plugin->removeListener(&heard);
}

TEST_F(Bridge, AdSetsShowTheBannerExactlyWhenADrawGaveIt) {
    imobile::Adsmodule::displaysize = {720, 1280};
    for (uint32_t draw : {0u, 0xFFFFFFFFu}) {
        Nkrandom::setsourcefortesting([draw] { return draw; });
        imobile::Adsmodule::calls.clear();
        plugin->refreshads({{{NKAdtype_banner, 1}}}, false);
        int first = plugin->bannerviewid();
        EXPECT_GE(first, 0);
        EXPECT_EQ(imobile::Adsmodule::calls, std::vector<std::string>{"show 345678 1 0 1068 1"}) << "0.835 of 1280";
        plugin->refreshads({{{NKAdtype_banner, 1}}}, true);
        EXPECT_EQ(imobile::Adsmodule::calls.at(1), "setVisibility " + std::to_string(first) + " 0")
            << "the old banner goes before a new one comes";
        plugin->refreshads({{{NKAdtype_interstitial, 1}}}, false);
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
    ASSERT_TRUE(imobile::Adsmodule::answer(views[0]->requestid(), answer));
    EXPECT_EQ(heard.adverts, std::vector<std::string>{std::to_string(first) + " one / one description picture"});
    // The same answer again hands out its next advert, which has no picture: nobody is told.
    imobile::Adsmodule::answer(views[1]->requestid(), answer);
    EXPECT_EQ(heard.adverts.size(), 1u);
    // All handed out: nothing more.
    imobile::Adsmodule::answer(views[1]->requestid(), answer);
    EXPECT_EQ(views[1]->ad()->getAdTitle(), "two");

    Adnativeresult tapped;
    tapped.tag = first;
    tapped.doclick();
    plugin->clickimobilenativead(999);
    EXPECT_EQ(views[0]->ad()->clicks(), 1);

    int requestone = views[0]->requestid(), requesttwo = views[1]->requestid();
    imobile::Adsmodule::calls.clear();
    plugin->purgeimobileviewcache();
    EXPECT_TRUE(jni::NkNativeImobileView::views().empty());
    EXPECT_EQ(imobile::Adsmodule::calls, (std::vector<std::string>{"removeNativeAdCallback " + std::to_string(requestone),
                                                                    "removeNativeAdCallback " + std::to_string(requesttwo)}));
    EXPECT_FALSE(imobile::Adsmodule::answer(requestone, answer)) << "a purged request is never answered";
    plugin->removeListener(&heard);
}

TEST(Zucks, TheRequestAddressEscapesNothingAndAddsTheAdvertisingIdWhenThereIsOne) {
    EXPECT_EQ(jni::zucksrequesturl("https://ads.example", "_frame1", "", true),
              "https://ads.example/opt/native/api/v1?frameid=_frame1");
    EXPECT_EQ(jni::zucksrequesturl("https://ads.example", "f&x", "ida-1", true),
              "https://ads.example/opt/native/api/v1?frameid=f&x&ida=ida-1&lat=1");
    EXPECT_EQ(jni::zucksrequesturl("http://a", "f", "ida-1", false), "http://a/opt/native/api/v1?frameid=f&ida=ida-1&lat=0");
}

TEST(Zucks, RepliesFillTheAnswerOnlyForAUsableNativeAdvert) {
    struct Case {
        const char* what;
        bool http;
        const char* body;
        bool failed;
        const char* text;
        const char* impression;  // to request at once
    };
    const Case cases[] = {
        {"an advert", true,
         R"({"status":"ok","type":"native","text":"新作ゲーム","landing_url":"https://l","imp_url":"https://i"})", false,
         "新作ゲーム", ""},
        {"no advert", true, R"({"status":"no_ad","imp_url":"https://i/none"})", true, "", "https://i/none"},
        {"another type", true, R"({"status":"ok","type":"banner","text":"t","landing_url":"l","imp_url":"i"})", true, "", ""},
        {"no landing", true, R"({"status":"ok","type":"native","text":"t","imp_url":"i"})", true, "", ""},
        {"no impression", true, R"({"status":"ok","type":"native","text":"t","landing_url":"l"})", true, "", ""},
        {"no status", true, R"({"imp_url":"i"})", true, "", ""},
        {"a number for a text", true, R"({"status":"no_ad","imp_url":5})", true, "", ""},
        {"another status", true, R"({"status":"wait","imp_url":"i"})", true, "", ""},
        {"not JSON", true, "<html>", true, "", ""},
        {"an array", true, "[]", true, "", ""},
        {"the call failed", false, R"({"status":"no_ad","imp_url":"https://i"})", true, "", ""},
    };
    for (const Case& c : cases) {
        jni::MyZucksNativeRequest request = jni::MyZucksNativeRequest::make("f");
        EXPECT_EQ(jni::readzucksreply(c.http, c.body, request), c.impression) << c.what;
        EXPECT_EQ(request.failed, c.failed) << c.what;
        EXPECT_EQ(request.answer.text, c.text) << c.what;
        if (c.failed) {
            EXPECT_TRUE(request.answer.empty()) << c.what;
        }
    }
}

TEST(Zucks, RequestsAreFoundByIdAndAnUnknownIdIsTheSentinel) {
    jni::MyZucksNativeRequest::ClearList();
    auto first = jni::MyZucksNativeRequest::make("a");
    auto second = jni::MyZucksNativeRequest::make("b");
    EXPECT_EQ(second.id, first.id + 1);
    jni::MyZucksNativeRequest::AddList(first);
    jni::MyZucksNativeRequest::AddList(second);
    EXPECT_EQ(jni::MyZucksNativeRequest::GetRequest(second.id).frameid, "b");
    jni::MyZucksNativeRequest::DelList(second.id);
    jni::MyZucksNativeRequest& missing = jni::MyZucksNativeRequest::GetRequest(second.id);
    EXPECT_EQ(missing.id, -1);
    EXPECT_TRUE(missing.failed);
    jni::MyZucksNativeRequest::ClearList();
    EXPECT_EQ(jni::MyZucksNativeRequest::GetRequest(first.id).id, -1);
}

TEST_F(Bridge, ANoAdReplyFiresItsImpressionAtOnceAndHandsOnAnEmptyAnswer) {
    httplib::Server server;
    std::atomic<int> impressions{0};
    std::string query;
    server.Get("/opt/native/api/v1", [&](const httplib::Request& request, httplib::Response& response) {
        query = request.get_param_value("frameid");
        std::string base = "http://127.0.0.1:" + std::to_string(request.local_port);
        response.set_content(R"({"status":"no_ad","imp_url":")" + base + R"(/imp"})", "application/json");
    });
    server.Get("/imp", [&](const httplib::Request&, httplib::Response&) { ++impressions; });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Bound already: the first request waits in the backlog until the loop runs.
    Appconfig::shared().zucksendpoint = "http://127.0.0.1:" + std::to_string(port);

    std::vector<std::pair<int, jni::Zucksanswer>> answers;
    NkosPluginAndroid::setZucksanswerhandler([&](int id, const jni::Zucksanswer& answer) { answers.emplace_back(id, answer); });
    int id = plugin->requestzucks("_frame7");
    for (int i = 0; i < 500 && (answers.empty() || impressions == 0); ++i) kivo::HttpClient::getInstance()->poll(10);
    server.stop();
    serving.join();

    EXPECT_EQ(query, "_frame7");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, id);
    EXPECT_TRUE(answers[0].second.empty());
    EXPECT_EQ(impressions, 1);
    EXPECT_TRUE(jni::MyZucksNativeRequest::GetRequest(id).failed);
}

TEST_F(Bridge, ACompetitionIsAnnouncedWithItsLocalEndTime) {
    const char* saved = std::getenv("TZ");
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
    EXPECT_EQ(heard.endtimes, (std::vector<std::string>{"1970/01/01 0:00:00", "2026/12/31 23:59:59"}));
    plugin->removeListener(&heard);
    if (saved) {
        ::setenv("TZ", zone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(Bridge, ScoresArePostedWithTheirYenText) {
    plugin->rankerspostscore(1234);
    plugin->rankerspostscore(0);
    plugin->rankersshowcompetition();
    plugin->rankersdisposescore();
    EXPECT_EQ(RankersBridge::calls, (std::vector<std::string>{"post_score 1234 ￥1234", "post_score 0 ￥0",
                                                               "show_competition", "dispose_score"}));
    auto* posted = dynamic_cast<PostScoreHandler*>(RankersBridge::handlers.at(0).get());
    ASSERT_NE(posted, nullptr);
    posted->handler(4, R"({"success":true})", "");
    EXPECT_TRUE(posted->succeeded());
}

TEST_F(Bridge, WithoutAnActivityEveryMethodAnswersItsDefault) {
    jni::NativePlugin::detach();
    plugin->safeSave("abc", "v");
    EXPECT_EQ(plugin->safeRead("abc"), "");
    EXPECT_EQ(plugin->reporttoworldrankings(10, Leaderboardx_bestscore), 1);
    EXPECT_EQ(plugin->getcompletedachievement("a"), 0);
    EXPECT_TRUE(plugin->getIapdetailsForIap(Appconfig::shared().productprefix + "_candy_1").failed());
    EXPECT_EQ(plugin->candiesForIap(Appconfig::shared().productprefix + "_candy_6"), 328);
}
