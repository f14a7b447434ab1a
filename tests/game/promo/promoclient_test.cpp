// The promotion client: its one request, the document read into records, screen lookup and
// variables, and what a hostile document is reduced to.

#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

#include "Promotestsupport.h"
#include "game/frame/Masterscene.h"
#include "kivo/io/Codec.h"
#include "kivo/io/Image.h"

namespace {

using Target = Nkpromonewtargetx;

// Applies the document to a client made without a request and returns the screen that the name
// matches. The size check is an EXPECT, so a mismatch lets the test run on; the empty screen
// returned then keeps front() off an empty vector. Callers therefore assert the size of a list
// before they index into it.
Nkpromoscreenx onlyscreen(const std::string& document, const std::string& name = "screentitle") {
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    EXPECT_TRUE(client->applyreply(200, document));
    std::vector<Nkpromoscreenx> screens = client->syncGetStuffForScreen(name);
    EXPECT_EQ(screens.size(), 1u);
    return screens.empty() ? Nkpromoscreenx{} : screens.front();
}

}  // namespace

// A reply with no "screens" still counts as a document: the state moves from Document_none to
// Document_loaded, and a lookup gives an empty list. A variable the document does not carry reads
// as one without text, so callers must ask hastext() before they use it.
TEST_F(Promoworld, AReplyWithoutScreensIsLoadedAndMatchesNothing) {
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    EXPECT_EQ(client->documentstate(), Nkpromoclientx::Documentstate::Document_none);
    ASSERT_TRUE(client->applyreply(200, R"({"variables": {"banner": "30"}})"));
    EXPECT_TRUE(client->isloaded());
    EXPECT_EQ(client->documentstate(), Nkpromoclientx::Documentstate::Document_loaded);
    EXPECT_TRUE(client->syncGetStuffForScreen("screentitle").empty());
    EXPECT_EQ(client->readVariable("banner").text, "30");
    EXPECT_FALSE(client->readVariable("showinterstitial").hastext());
}

// A good document goes in first, so that the bad replies have something they could spoil.
TEST_F(Promoworld, RepliesThatAreNoDocumentChangeNothing) {
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    ASSERT_TRUE(client->applyreply(200, R"({"variables": {"banner": "30"}, "screens": {"screentitle": {}}})"));
    // The ways a reply can fail: text that is no JSON, JSON whose top level is a list, an empty
    // body, a well-formed body under status 404, and status 0 with no body.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {200, "not json"}, {200, "[1, 2]"}, {200, ""}, {404, R"({"variables": {}})"}, {0, ""}}) {
        EXPECT_FALSE(client->applyreply(status, body)) << status << " " << body;
    }
    // Both values come from the first document, so a refused reply neither clears nor replaces
    // what is loaded.
    EXPECT_EQ(client->readVariable("banner").text, "30");
    EXPECT_EQ(client->syncGetStuffForScreen("screentitle").size(), 1u);
}

// "([" cannot be compiled as an expression. It matches nothing, not even a screen of that very
// name, and the rest of the document still loads. "(a*)*b" is the kind of nested repeat on which a
// backtracking matcher can take exponential time when the "b" is absent, as in the last case
// below.
TEST_F(Promoworld, PatternsMatchWholeNamesAsRegularExpressions) {
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    ASSERT_TRUE(client->applyreply(200, R"({"screens": {
        "screen.*": {"images": [{"image": "a"}]},
        "screentitle": {"images": [{"image": "b"}, {"image": "c"}]},
        "([": {"images": [{"image": "d"}]},
        "(a*)*b": {}}})"));
    // "screentitlex" fits "screen.*" but not "screentitle", which has to cover the whole name, so
    // it gets one screen. "xscreentitle" gets none, because a match must also begin at the first
    // character.
    const struct {
        const char* name;
        std::size_t screens;
    } cases[] = {{"screentitle", 2},  {"screengacha", 1}, {"screentitlex", 1},
                 {"xscreentitle", 0}, {"([", 0},          {"aaaaaaaaaaaaaaaaaaaaaaaac", 0}};
    for (const auto& c : cases) EXPECT_EQ(client->syncGetStuffForScreen(c.name).size(), c.screens) << c.name;
    // Pattern order: "screen.*" sorts before "screentitle".
    std::vector<Nkpromoscreenx> both = client->syncGetStuffForScreen("screentitle");
    // The first pattern carries one image and the second two, so the list sizes tell which screen
    // came first.
    EXPECT_EQ(both[0].images.size(), 1u);
    EXPECT_EQ(both[1].images.size(), 2u);
}

// Numbers may arrive as JSON numbers or as text, so the document mixes both forms, along with
// unknown values and left-out keys.
TEST_F(Promoworld, PositionsTargetsAndColoursReadAsTheDocumentMeansThem) {
    Nkpromoscreenx screen = onlyscreen(R"({"screens": {"screentitle": {
        "images": [
            {"pos": {"relation": "16", "x": "12.5", "y": -3}},
            {"pos": {"relation": 16}},
            {"pos": {"relation": 5}},
            {"pos": {}},
            {"blink": "yes"}],
        "buttons": [
            {"target": {"type": "app", "target": "market://details?id=x", "openoutside": "yes"}, "name": "other"},
            {"target": {"type": "nk"}},
            {"target": {"type": "url", "target": ""}},
            {"target": {"type": "url", "target": "https://example.org/a"}},
            {"target": {"type": "mail", "target": "x"}}],
        "telops": [{"pos": {}, "h": "22.9", "bgcolor": {"r": "1", "g": "0.5", "b": "0"},
                    "texts": [{"string": "a", "pps": "60", "textcolor": {"r": 1, "g": "1", "b": "1", "a": "0.5"}},
                              {"string": "b", "pps": "60"}]},
                   {"pos": {}, "h": "22", "texts": []}]}}})");

    ASSERT_EQ(screen.images.size(), 5u);
    // 16 reads the same as text and as a number. The unknown relation 5 and an empty "pos" both
    // fall back to 4, while an image with no "pos" at all gets 9, so the two fallbacks must be
    // kept apart.
    const int relations[] = {16, 16, 4, 4, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<int>(screen.images[i].positioning.relation), relations[i]) << i;
    EXPECT_DOUBLE_EQ(screen.images[0].positioning.x, 12.5);
    EXPECT_DOUBLE_EQ(screen.images[0].positioning.y, -3);
    // Without a "blink" key the image stays steady; the text "yes" turns blinking on.
    EXPECT_FALSE(screen.images[0].blink);
    EXPECT_TRUE(screen.images[4].blink);

    ASSERT_EQ(screen.buttons.size(), 5u);
    EXPECT_EQ(screen.buttons[0].target.nktargettype(), Target::Nktargettype_app);
    EXPECT_TRUE(screen.buttons[0].target.openoutside);
    EXPECT_EQ(screen.buttons[0].name(), "other");
    // Kind "nk" needs no address. A "url" with an empty address and the unknown type "mail" both
    // end as none, yet their buttons stay in the list, so the indexes still follow the document.
    EXPECT_EQ(screen.buttons[1].target.nktargettype(), Target::Nktargettype_nkapps);
    EXPECT_EQ(screen.buttons[2].target.nktargettype(), Target::Nktargettype_none);
    EXPECT_EQ(screen.buttons[3].target.nktargettype(), Target::Nktargettype_url);
    EXPECT_EQ(screen.buttons[3].target.detail(), "https://example.org/a");
    EXPECT_EQ(screen.buttons[4].target.nktargettype(), Target::Nktargettype_none);

    // The ticker without a bgcolor "a" is opaque black; the one without a bgcolor is skipped.
    ASSERT_EQ(screen.telops.size(), 1u);
    const Nkpromotelopx& telop = screen.telops[0];
    // "22.9" becomes 22: the fraction is cut off, not rounded.
    EXPECT_EQ(telop.h, 22);
    EXPECT_TRUE(telop.random) << "no \"random\" means random";
    EXPECT_EQ(telop.bgcolor.tobytes(), kivo::Color4B(0, 0, 0, 255));
    ASSERT_EQ(telop.texts.size(), 2u);
    // An alpha of 0.5 gives 0.5 * 255 = 127.5, stored as 127, so colour parts are cut down as
    // well.
    EXPECT_EQ(telop.texts[0].colour.tobytes(), kivo::Color4B(255, 255, 255, 127));
    EXPECT_FLOAT_EQ(telop.texts[0].speed, 60);
    // The line keeps its place in the list with empty text and speed 0, instead of being removed,
    // so the count stays at two.
    EXPECT_EQ(telop.texts[1].text, "") << "a line without its colour arrives blank";
    EXPECT_FLOAT_EQ(telop.texts[1].speed, 0);
}

// Covers values that are present but unusable, which are replaced, against keys that are absent,
// which can drop the whole item.
TEST_F(Promoworld, CyclesAdRatiosAndRandomFlags) {
    Nkpromoscreenx screen = onlyscreen(R"({"screens": {"screentitle": {
        "cyclebuttons": [{"frametime": "2", "buttons": [{}, {}, {}], "name": "c"},
                         {"frametime": {}, "buttons": [{}]},
                         {"frametime": 0, "buttons": [{}]},
                         {"buttons": [{}]}],
        "adratios": {"1": {"1": 3, "2": "1"}, "2": {"1": -4}},
        "telops": [{"pos": {}, "h": "22", "bgcolor": {}, "texts": [], "random": "no"},
                   {"pos": {}, "h": "22", "bgcolor": {}, "texts": [], "random": "yes"}]}}})");
    ASSERT_EQ(screen.cyclebuttons.size(), 3u) << "a cycle without a frametime is skipped";
    EXPECT_FLOAT_EQ(screen.cyclebuttons[0].frametime, 2);
    EXPECT_EQ(screen.cyclebuttons[0].buttons.size(), 3u);
    EXPECT_EQ(screen.cyclebuttons[0].name(), "c");
    // An empty object counts as a frametime that is present but unreadable, so the cycle stays and
    // gets 5. The zero in the next one is readable and is raised to the lower limit instead.
    EXPECT_FLOAT_EQ(screen.cyclebuttons[1].frametime, 5) << "neither number nor text";
    EXPECT_FLOAT_EQ(screen.cyclebuttons[2].frametime, Nkpromodocument::kLimits.frametime) << "never every frame";
    // Inner key 1 stands for banners and 2 for interstitials; the share may be a number or text,
    // so "1" counts as 1.
    EXPECT_EQ(screen.adratios.at(1), (Nkadset{{NKAdtype_banner, 3}, {NKAdtype_interstitial, 1}}));
    // A negative share is raised to 0 and its entry stays in the set.
    EXPECT_EQ(screen.adratios.at(2), (Nkadset{{NKAdtype_banner, 0}}));
    // An empty "bgcolor" object is enough to keep a band, and so is an empty "texts" list; a band
    // with no "bgcolor" key at all is dropped.
    ASSERT_EQ(screen.telops.size(), 2u);
    EXPECT_FALSE(screen.telops[0].random);
    EXPECT_TRUE(screen.telops[1].random);
}

TEST_F(Promoworld, PicturesAreDecodedIntoTheClientsOwnCache) {
    const std::string picture = pngbase64(30, 20);
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    ASSERT_TRUE(client->applyreply(200, R"({"images": {"p": {"data": ")" + picture + R"("}, "broken": {"data": "AAAA"}},
        "screens": {"screentitle": {"buttons": [{"off": "p", "on": "missing"}], "images": [{"image": "p"}]}}})"));
    Nkpromoscreenx screen = client->syncGetStuffForScreen("screentitle").at(0);
    ASSERT_TRUE(screen.buttons[0].off);
    // A picture name that the document does not define leaves a null texture, and the button
    // itself survives. Code that draws it must check for null.
    EXPECT_FALSE(screen.buttons[0].on);
    EXPECT_EQ(screen.images[0].texture.get(), screen.buttons[0].off.get());
    EXPECT_EQ(screen.images[0].texture->getPixelsWide(), 30);
    // The count is one although "p" is used by a button and by an image: both hold the same
    // texture. The entry "broken" adds nothing to the cache.
    EXPECT_EQ(client->texturecache()->getTextureCount(), 1u);
    EXPECT_FALSE(kivo::TextureCache::getInstance()->getTextureForKey("p")) << "the scenes' cache is not touched";
}

TEST_F(Promoworld, AHostileDocumentIsReducedToWhatIsSafe) {
    // One pixel high, so that the picture breaks the side limit while holding few pixels.
    const std::string bigpicture = pngbase64(Nkpromodocument::kLimits.pictureside + 1, 1);
    std::string longtext(Nkpromodocument::kLimits.textbytes + 1, 'x');
    std::string manybuttons;
    // A hundred empty buttons. The list is expected to be cut to itemsperlist, not refused.
    for (int i = 0; i < 100; ++i) manybuttons += std::string(i ? "," : "") + "{}";
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    // applyreply still returns true here. A bad pattern, picture, list or text costs its own item
    // and leaves the rest of the document usable.
    ASSERT_TRUE(client->applyreply(200, R"({"images": {"huge": {"data": ")" + bigpicture + R"("}},
        "screens": {"screen(": {}, "screentitle": {
            "buttons": [)" + manybuttons + R"(],
            "images": [{"image": "huge"}],
            "telops": [{"pos": {}, "h": "100000", "bgcolor": {}, "texts": []},
                       {"pos": {}, "h": "22", "bgcolor": {}, "texts": [{"string": ")" +
                                            longtext + R"(", "pps": "60", "textcolor": {}}]}]}}})"));
    Nkpromoscreenx screen = client->syncGetStuffForScreen("screentitle").at(0);
    EXPECT_FALSE(screen.images[0].texture) << "a picture over the side limit is refused";
    EXPECT_EQ(screen.buttons.size(), Nkpromodocument::kLimits.itemsperlist);
    ASSERT_EQ(screen.telops.size(), 1u) << "a band taller than any screen is skipped";
    // The band of height 100000 is gone, so index 0 is the second band of the document.
    EXPECT_EQ(screen.telops[0].texts[0].text, "") << "a text over its limit arrives blank";

    // The schemes accepted here are http, https and market, in either case. A space or a line
    // break anywhere refuses the address, and so does a scheme that is not followed by two
    // slashes.
    const struct {
        const char* address;
        bool openable;
    } addresses[] = {{"https://example.org/x?a=1", true},
                     {"HTTP://example.org", true},
                     {"market://details?id=a", true},
                     {"javascript:alert(1)", false},
                     {"file:///etc/passwd", false},
                     {"intent://x", false},
                     {"https://exa mple.org", false},
                     {"https://a\n.org", false},
                     {"http:", false},
                     {"https:/x", false},
                     {"", false}};
    for (const auto& a : addresses) EXPECT_EQ(Target::isOpenableAddress(a.address), a.openable) << a.address;
}

// Pictures are measured before they are decoded: over the side limit or past the document's
// pixel budget they are refused, in document order, while smaller ones later still fit.
TEST_F(Promoworld, PicturesPastTheDocumentsPixelBudgetAreRefused) {
    const Nkpromolimits& limits = Nkpromodocument::kLimits;
    // Three of these are over the budget, two are not.
    const int side = 1100;
    // One big picture has 1100 * 1100 = 1,210,000 pixels. The budget must therefore be below
    // 3,630,000 and at least 2,420,100, or the expectations below would mean nothing. If the limit
    // is changed beyond that, these asserts stop the test, and the side has to be chosen anew.
    ASSERT_GT(3u * side * side, limits.picturepixels);
    ASSERT_LE(2u * side * side + 10 * 10, limits.picturepixels);
    const std::string big = pngbase64(side, side);
    std::string pictures = R"("a": {"data": ")" + big + R"("}, "b": {"data": ")" + big + R"("}, "c": {"data": ")" +
                           big + R"("}, "small": {"data": ")" + pngbase64(10, 10) + R"("})";
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    ASSERT_TRUE(client->applyreply(200, "{\"images\": {" + pictures + R"(}, "screens": {"s": {"images": [
        {"image": "a"}, {"image": "b"}, {"image": "c"}, {"image": "small"}]}}})"));
    const Nkpromoscreenx screen = client->syncGetStuffForScreen("s").at(0);
    EXPECT_TRUE(screen.images[0].texture);
    EXPECT_TRUE(screen.images[1].texture);
    EXPECT_FALSE(screen.images[2].texture) << "past the budget";
    // A refused picture uses up none of the budget: after "a" and "b" 2,420,000 pixels are taken,
    // "c" adds nothing, and the 100 pixels of "small" still fit.
    EXPECT_TRUE(screen.images[3].texture) << "still within it";
}

// What the library's compiler would make of a pattern, bounded from its text; a document whose
// patterns together go past the limit is refused whole, and the last good one stays.
TEST_F(Promoworld, PatternsThatCompileTooLargeRefuseTheDocument) {
    // A plain name costs its length, so "screentitle" is exactly 11. Counted repeats multiply when
    // nested: 100 * 100 * 100 gives the million of the third nested case. Most entries are ranges,
    // so that small overheads for groups may change.
    const struct {
        const char* pattern;
        std::size_t atleast, atmost;
    } costs[] = {
        {"screentitle", 11, 11},
        {"screen.*", 8, 12},
        {"(screentitle|screenprepare)", 24, 32},
        {"[a-z]{3}", 3, 8},
        {"a{1000}", 1000, 1010},
        {"(a{1000}){100}", 100000, 101000},
        {"((a{100}){100}){100}", 1000000, 1100000},
        {"a{99999999999999999999999}", std::size_t{1} << 29, std::size_t{1} << 30},
        {"x{", 2, 2},
        {"(((", 6, 6},
    };
    for (const auto& c : costs) {
        // The cost is worked out from the text alone, so unfinished patterns such as "x{" have one
        // too. A repeat count too long for an integer must come out as a huge cost, from 2^29 to
        // 2^30, and not wrap round to a small one that would pass the limit.
        const std::size_t cost = Nkpromodocument::patterncost(c.pattern);
        EXPECT_GE(cost, c.atleast) << c.pattern;
        EXPECT_LE(cost, c.atmost) << c.pattern;
    }

    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    ASSERT_TRUE(client->applyreply(200, R"({"variables": {"banner": "30"}, "screens": {"screentitle": {}}})"));
    std::string costly;
    // Each pattern costs about 400 * 10 = 4,000, so the 64 together come to roughly 256,000. It is
    // this sum that has to be refused.
    for (int i = 0; i < 64; ++i) costly += std::string(i ? "," : "") + "\"s" + std::to_string(i) + "(a{400}){10}\": {}";
    EXPECT_FALSE(client->applyreply(200, R"({"variables": {"banner": "99"}, "screens": {)" + costly + "}}"));
    // The refused document also carried a harmless "banner" of 99. Reading 30 shows that no part
    // of it was taken over before the patterns were judged.
    EXPECT_EQ(client->readVariable("banner").text, "30");
    EXPECT_EQ(client->syncGetStuffForScreen("screentitle").size(), 1u);
}

// As the request's completion applies it: nothing is loaded until the pictures are decoded,
// and each frame makes textures of a few of them only.
TEST_F(Promoworld, AReplyIsAppliedOverFramesWithAFewPicturesEach) {
    std::string pictures, images;
    const int count = 7;
    // Each picture gets its own height, 32 to 38, so that the last loop can tell whether every
    // image received the picture it names.
    for (int i = 0; i < count; ++i) {
        pictures +=
            std::string(i ? "," : "") + "\"p" + std::to_string(i) + "\": {\"data\": \"" + pngbase64(64, 32 + i) + "\"}";
        images += std::string(i ? "," : "") + "{\"image\": \"p" + std::to_string(i) + "\"}";
    }
    Nkpromoclientx* client = Nkpromoclientx::createwithoutrequestfortesting();
    // The return value says that the reply was accepted, not that it is in place: isloaded() stays
    // false until later frames have finished the work.
    ASSERT_TRUE(client->beginreply(
        200, "{\"images\": {" + pictures + "}, \"screens\": {\"s\": {\"images\": [" + images + "]}}}"));
    EXPECT_FALSE(client->isloaded());
    std::size_t before = 0;
    // Bounded at 600 frames, so that a reply that never finishes fails at the assert below instead
    // of hanging. The short sleep lets real time pass between the game's frames.
    for (int frame = 0; frame < 600 && !client->isloaded(); ++frame) {
        run(1.0f / 60);
        const std::size_t now = client->texturecache()->getTextureCount();
        // The growth since the frame before is what is limited, not the total, which is why
        // `before` moves along with each round.
        EXPECT_LE(now - before, Nkpromoclientx::kPicturesPerFrame);
        before = now;
        if (!client->isloaded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(client->isloaded());
    EXPECT_FALSE(client->isapplying());
    const Nkpromoscreenx screen = client->syncGetStuffForScreen("s").at(0);
    ASSERT_EQ(screen.images.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(screen.images[i].texture) << i;
        EXPECT_EQ(screen.images[i].texture->getPixelsHigh(), 32 + i);
    }
}

TEST_F(Promoworld, TargetsOpenThroughThePlatformOnlyWhenTheirAddressIsSafe) {
    const struct {
        Target::Nktargettype kind;
        const char* detail;
        const char* call;  // "" when nothing may be called
    } cases[] = {
        {Target::Nktargettype_url, "https://example.org/", "openurl https://example.org/"},
        {Target::Nktargettype_url, "javascript:alert(1)", ""},
        {Target::Nktargettype_app, "market://details?id=a", "openurl market://details?id=a"},
        {Target::Nktargettype_app, "data:text/html,x", ""},
        {Target::Nktargettype_none, "https://example.org/", ""},
    };
    // The calls are cleared for each case, because the whole list is compared: one exact call, or
    // none.
    for (const auto& c : cases) {
        platform->calls.clear();
        Target target;
        // Kind and address are set directly, past the reading of a document, so open() has to
        // judge the address itself. Kind none opens nothing even when the address is a good one.
        target.kind = c.kind;
        target._detail = c.detail;
        target.open();
        EXPECT_EQ(platform->calls,
                  std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.detail;
    }
    // The fraction is cut off, giving 12, while a number too large for an int gives 0.
    EXPECT_EQ(Target::advertisingtag("12.9"), 12);
    EXPECT_EQ(Target::advertisingtag("1e30"), 0);
}

TEST_F(Promoworld, TheOneRequestCarriesTheLaunchValuesEscaped) {
    httplib::Server server;
    std::vector<std::string> queries;
    server.Get("/", [&](const httplib::Request& request, httplib::Response& response) {
        queries.push_back(request.target);
        response.set_content(R"({"variables": {"banner": "100"}})", "application/json");
    });
    // Each connection closes after one answer, so that an idle one does not hold up stop() and
    // join() below.
    server.set_keep_alive_max_count(1);
    // The port is bound before the serving thread starts, because the address below needs its
    // number.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Must be set before initializeWithAppid, which sends the request.
    Appconfig::shared().promoserver = "http://127.0.0.1:" + std::to_string(port);

    // The version holds "&" and "=", which unescaped would add a parameter of their own to the
    // query. They must arrive as %26 and %3D. The height 568.4 is sent as the whole number 568.
    Nkpromoclientx::initializeWithAppid("2", "1.0&x=1", 2.0, kivo::Size(320, 568.4f));
    Nkpromoclientx* client = Nkpromoclientx::sharedInstance();
    ASSERT_TRUE(client);
    for (int i = 0; i < 200 && !client->isloaded(); ++i) run(0.05f);
    server.stop();
    // The handler fills `queries` on the server's side, so the list is read after the join, when
    // nothing can write to it any more.
    serving.join();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0], "/?ver=2&app=2&appver=1.0%26x%3D1&scale=2&screenh=568");
    EXPECT_TRUE(client->isloaded());
    EXPECT_EQ(Masterscene::readpromotionvariable("banner").text, "100");
}

// No server is started here. The state ends as Document_failed, which tells a request that went
// wrong from Document_none, the state of a client that made no request.
TEST_F(Promoworld, AFailedRequestLeavesTheClientWaitingForNothing) {
    Nkpromoclientx::initializeWithAppid("2", "1.0.0", 2.0, kivo::Size(320, 568));
    run(0.5f);
    EXPECT_EQ(Nkpromoclientx::sharedInstance()->documentstate(), Nkpromoclientx::Documentstate::Document_failed);
    EXPECT_FALSE(Nkpromoclientx::sharedInstance()->isloaded());
}

// With an empty id there is no shared client at all, so sharedInstance() may be null. Reading a
// variable through the scene must cope with that and give one without text.
TEST_F(Promoworld, NoApplicationIdNoClient) {
    Nkpromoclientx::initializeWithAppid("", "1.0.0", 2.0, kivo::Size(320, 568));
    EXPECT_FALSE(Nkpromoclientx::sharedInstance());
    EXPECT_FALSE(Masterscene::readpromotionvariable("banner").hastext());
}
