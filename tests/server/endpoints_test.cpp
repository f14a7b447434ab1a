// The real binary on a free loopback port: every endpoint as the game reads it.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <cstring>
#include <ctime>
#include <regex>
#include <set>
#include <sstream>

#include "TestServer.h"
#include "server/PromoDocument.h"

using namespace servertest;

namespace {

// A malformed body does not throw here: RapidJSON records the error and leaves the document null,
// so the IsObject() check in the callers is what fails. Parsing copies the strings into the
// document, which therefore outlives the body.
rapidjson::Document parseJson(const std::string& body) {
    rapidjson::Document doc;
    doc.Parse(body.c_str());
    return doc;
}

// Splits at dots, so "1.0.0" gives {1, 0, 0}. A part that does not start with a number becomes 0
// through atol, and an empty text gives no parts at all.
std::vector<long> versionParts(const std::string& text) {
    std::vector<long> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '.')) parts.push_back(std::atol(part.c_str()));
    return parts;
}

// The game's version check: 0 up to date, 1 outdated, 2 failed.
int versionCheck(const std::string& server, const std::string& installed) {
    auto s = versionParts(server), i = versionParts(installed);
    // Version texts with different part counts are not compared: "1.1" against "1.0.0" is a failed
    // check, not an outdated game. A lone number such as "2" fails as well.
    if (s.size() < 2 || s.size() != i.size()) return 2;
    // The leftmost difference decides and later parts no longer count. Server 1.2.0 against
    // installed 1.1.9 gives 1 because 2 > 1, while server 1.0.9 against installed 1.1.0 gives 0.
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] != i[k]) return s[k] > i[k] ? 1 : 0;
    }
    return 0;
}

// Starts one server for the whole suite and lets every test talk to it, which spares a process
// start per test. This works only while the tests leave the content folder and the server alone; a
// test that edits content or stops the process needs its own pair, as the hostile tests have.
class DefaultContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The content copy comes first because its path goes on the server's command line.
        content_ = new ContentCopy();
        server_ = new ServerProcess({"--content", content_->root().string()});
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the server goes before the folder it was started on.
        delete server_;
        delete content_;
    }
    // Runs before each test. A fatal failure here keeps the test body from running, so a server
    // that did not start shows up as its own log instead of a row of failed requests.
    void SetUp() override { ASSERT_TRUE(server_->started()) << server_->log(); }

    static ContentCopy* content_;
    static ServerProcess* server_;
};
ContentCopy* DefaultContent::content_ = nullptr;
ServerProcess* DefaultContent::server_ = nullptr;

}  // namespace

TEST_F(DefaultContent, TimeIsWholeSecondsOfTheUnixEpoch) {
    HttpReply reply = server_->get("/gettime");
    ASSERT_EQ(reply.status, 200);
    auto doc = parseJson(reply.body);
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("t")) << reply.body;
    // IsInt64() accepts only an integer literal in range, so a time sent as 1700000000.5 or as a
    // string would fail here.
    ASSERT_TRUE(doc["t"].IsInt64()) << "the game reads t as a 64-bit integer: " << reply.body;
    // The clock is read after the reply has arrived, so the two values may differ by the time the
    // request took. The margin of 5 seconds covers that and the rounding to whole seconds.
    long long now = std::time(nullptr);
    EXPECT_NEAR(static_cast<double>(doc["t"].GetInt64()), static_cast<double>(now), 5.0);
    // A cached answer would hand the game an old time.
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");
}

TEST_F(DefaultContent, AFreshGamePassesTheVersionCheck) {
    HttpReply reply = server_->get("/v?app=2");
    ASSERT_EQ(reply.status, 200);
    auto doc = parseJson(reply.body);
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("v") && doc["v"].IsString()) << reply.body;
    // The result 0 also covers a server version below the installed one, so this proves that the
    // game is not told to update, not that both versions are equal.
    EXPECT_EQ(versionCheck(doc["v"].GetString(), TINKTINK_GAME_VERSION), 0) << doc["v"].GetString();
}

TEST_F(DefaultContent, VersionQueries) {
    // Two kinds of refusal are kept apart. A value that is not a plain short number, or two
    // different values, is 400; a well-formed query that names no known app is 404, and so is one
    // without app. "%32" decodes to "2" and must count as that app.
    const struct {
        const char* target;
        int status;
    } cases[] = {{"/v?app=2", 200},          {"/v", 404},         {"/v?app=3", 404},   {"/v?app=", 400},
                 {"/v?app=two", 400},        {"/v?app=-2", 400},  {"/v?app=2.0", 400}, {"/v?app=2&app=3", 400},
                 {"/v?app=1234567890", 400}, {"/v?other=1", 404}, {"/v?app=%32", 200}};
    for (const auto& c : cases) {
        HttpReply reply = server_->get(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        auto doc = parseJson(reply.body);
        ASSERT_TRUE(doc.IsObject()) << c.target << ": every answer is JSON, errors too";
        // Comparing two booleans checks both directions: a refusal must carry "error" and a
        // success must not.
        EXPECT_EQ(doc.HasMember("error"), c.status != 200) << c.target;
    }
}

TEST_F(DefaultContent, HealthAndHead) {
    EXPECT_EQ(server_->get("/healthz").status, 200);
    // Written out by hand because get() sends a GET. The status must match that of a GET while the
    // body stays empty.
    HttpReply head = server_->raw("HEAD /gettime HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
}

// Reads the document the way the game's promotion client does and checks that everything the
// default screens name is there and well-formed.
TEST_F(DefaultContent, ThePromotionDocumentReadsAsTheGameReadsIt) {
    HttpReply reply = server_->get("/?ver=2&app=2&appver=" TINKTINK_GAME_VERSION "&scale=2&screenh=1136");
    ASSERT_EQ(reply.status, 200);
    // rfind with start 0 is a prefix test, so a charset after the media type is allowed.
    EXPECT_EQ(reply.header("Content-Type").rfind("application/json", 0), 0u);
    auto doc = parseJson(reply.body);
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.IsObject());

    // Filled before the screens are read, because the checks of buttons and images below look
    // their picture names up in this set.
    std::set<std::string> pictures;
    for (const auto& image : doc["images"].GetObject()) {
        ASSERT_TRUE(image.value.IsObject() && image.value["data"].IsString()) << image.name.GetString();
        std::string file = std::string(image.name.GetString()) + ".png";
        // The expected text is encoded afresh from the file on disk. An image's key must therefore
        // be its file name without ".png": a key "banner_1" is compared with promo/banner_1.png.
        EXPECT_EQ(image.value["data"].GetString(),
                  tinkserver::base64Encode(readFile(content_->root() / "promo" / file)))
            << "picture " << file << " travels byte for byte";
        pictures.insert(image.name.GetString());
    }

    // These values must be digits inside a JSON string. "50" passes, while the number 50, "50%"
    // and an empty string all fail.
    for (const char* name : {"banner", "showinterstitial", "endofgamead"}) {
        ASSERT_TRUE(doc["variables"].HasMember(name)) << name;
        const auto& value = doc["variables"][name];
        ASSERT_TRUE(value.IsString()) << name;
        EXPECT_TRUE(std::regex_match(value.GetString(), std::regex("[0-9]+"))) << name;
    }

    // Accepts unsigned decimal text only: "12" and "0.5" pass, while "-1", ".5" and "1." do not.
    auto isNumberText = [](const rapidjson::Value& v) {
        return v.IsString() && std::regex_match(v.GetString(), std::regex("[0-9]+(\\.[0-9]+)?"));
    };
    // A failing ASSERT inside a lambda leaves only the lambda. The failure is recorded, but the
    // test goes on with the next item.
    auto checkColour = [&](const rapidjson::Value& c, const std::string& where) {
        for (const char* part : {"r", "g", "b", "a"}) {
            ASSERT_TRUE(c.HasMember(part) && isNumberText(c[part])) << where << " colour " << part;
            double v = std::atof(c[part].GetString());
            // Colour parts are fractions of one, so a part written as "255" fails here although it
            // is valid number text.
            EXPECT_TRUE(v >= 0 && v <= 1) << where << " colour " << part;
        }
    };
    // Positions hold real JSON numbers, unlike the heights, speeds and colours, which are strings
    // holding numbers.
    auto checkPos = [&](const rapidjson::Value& p, const std::string& where) {
        ASSERT_TRUE(p.IsObject()) << where;
        int relation = p["relation"].GetInt();
        EXPECT_TRUE(relation == 4 || relation == 6 || relation == 9 || relation == 10 || relation == 16) << where;
        EXPECT_TRUE(p["x"].IsNumber() && p["y"].IsNumber()) << where;
    };
    std::vector<std::string> urls;
    // A target is optional, so its absence is no failure. Only addresses of type "url" are
    // collected, and they are fetched at the end of the test; the other two types are checked by
    // name alone.
    auto checkTarget = [&](const rapidjson::Value& item, const std::string& where) {
        if (!item.HasMember("target")) return;
        const auto& t = item["target"];
        std::string type = t["type"].GetString();
        EXPECT_TRUE(type == "nk" || type == "url" || type == "app") << where;
        if (type == "url") urls.push_back(t["target"].GetString());
    };
    // A button needs both pictures, and both must have been sent in this same document, since the
    // set holds nothing else.
    auto checkButton = [&](const rapidjson::Value& b, const std::string& where) {
        EXPECT_TRUE(pictures.count(b["off"].GetString())) << where;
        EXPECT_TRUE(pictures.count(b["on"].GetString())) << where;
        checkPos(b["pos"], where);
        checkTarget(b, where);
    };

    std::set<std::string> screens;
    // The loops below check nothing when a section is missing or empty. These flags are set inside
    // the innermost work, so a document without any cycle, picture, ticker or native advert cannot
    // pass unnoticed.
    bool sawCycle = false, sawPicture = false, sawTicker = false, sawNativeAd = false;
    for (const auto& screen : doc["screens"].GetObject()) {
        // The name is used as pattern and as subject at once. A plain name like "screentitle"
        // matches itself, whereas one like "a+" would not, since that pattern accepts "aa" but no
        // plus sign.
        const std::string pattern = screen.name.GetString();
        // The client matches patterns as ECMAScript regular expressions against whole names.
        EXPECT_TRUE(std::regex_match(pattern, std::regex(pattern, std::regex::ECMAScript))) << pattern;
        screens.insert(pattern);
        const auto& s = screen.value;
        if (s.HasMember("cyclebuttons")) {
            for (const auto& cycle : s["cyclebuttons"].GetArray()) {
                ASSERT_TRUE(cycle.HasMember("frametime") && cycle.HasMember("buttons")) << pattern;
                // The frame time may be a number or number text, whereas a ticker's h must be
                // text.
                EXPECT_TRUE(isNumberText(cycle["frametime"]) || cycle["frametime"].IsNumber()) << pattern;
                EXPECT_GE(cycle["buttons"].Size(), 2u) << pattern << ": a cycle needs frames to cycle";
                for (const auto& b : cycle["buttons"].GetArray()) checkButton(b, pattern + " cycle");
                sawCycle = true;
            }
        }
        if (s.HasMember("buttons")) {
            for (const auto& b : s["buttons"].GetArray()) checkButton(b, pattern + " button");
        }
        if (s.HasMember("images")) {
            for (const auto& image : s["images"].GetArray()) {
                EXPECT_TRUE(pictures.count(image["image"].GetString())) << pattern;
                checkPos(image["pos"], pattern + " image");
                sawPicture = true;
            }
        }
        if (s.HasMember("telops")) {
            for (const auto& telop : s["telops"].GetArray()) {
                // The client skips a ticker lacking any of these four.
                ASSERT_TRUE(telop.HasMember("pos") && telop.HasMember("texts") && telop.HasMember("h") &&
                            telop.HasMember("bgcolor"))
                    << pattern;
                EXPECT_TRUE(isNumberText(telop["h"])) << pattern << ": h is a string holding a number";
                checkPos(telop["pos"], pattern + " ticker");
                checkColour(telop["bgcolor"], pattern + " ticker");
                ASSERT_GE(telop["texts"].Size(), 1u) << pattern;
                for (const auto& text : telop["texts"].GetArray()) {
                    // Without all three the line arrives blank.
                    ASSERT_TRUE(text.HasMember("string") && text.HasMember("pps") && text.HasMember("textcolor"))
                        << pattern;
                    EXPECT_GT(std::strlen(text["string"].GetString()), 0u) << pattern;
                    EXPECT_TRUE(isNumberText(text["pps"])) << pattern;
                    checkColour(text["textcolor"], pattern + " ticker text");
                    // A native-advert placeholder's target names its ad frame, not a page.
                    const std::string string = text["string"].GetString();
                    // For these two strings the target is left unchecked, since treating it as a
                    // link would fail the type check or put a frame name among the addresses to
                    // fetch.
                    if (string == "zucksnative" || string == "imobilenative") {
                        sawNativeAd = true;
                    } else {
                        checkTarget(text, pattern + " ticker text");
                    }
                }
                sawTicker = true;
            }
        }
    }
    // Asked once over all screens, so each kind of content may stand on a different screen.
    EXPECT_TRUE(sawCycle && sawPicture && sawTicker && sawNativeAd);
    for (const char* name : {"screentitle", "screenprepare", "screengacha"}) {
        EXPECT_TRUE(screens.count(name)) << name;
    }
    // Every link points back at this server and opens a page it has.
    ASSERT_FALSE(urls.empty());
    // The prefix check has to come first, because cutting off the base address is only meaningful
    // when the link starts with it. What remains is the path, such as "/pages/news.html", which
    // get() can request.
    for (const auto& url : urls) {
        ASSERT_EQ(url.rfind(server_->baseUrl(), 0), 0u) << url;
        EXPECT_EQ(server_->get(url.substr(server_->baseUrl().size())).status, 200) << url;
    }
}

TEST_F(DefaultContent, PromotionQueries) {
    const std::string full = "/?ver=2&app=2&appver=1.0.0&scale=2&screenh=1136";
    // A hundred digits in a parameter whose bad values are otherwise tolerated: screenh=-1 still
    // gets the game document, but a value of this length is refused.
    const std::string longValue(100, '9');
    // Only ver and app decide the outcome. Broken values or escapes in other parameters are passed
    // over, while ver and app must be plain ASCII digits after decoding. "2%00" shows that a
    // decoded NUL does not cut the value short to "2", and a plus sign on either side of the digit
    // is refused too.
    const struct {
        std::string target;
        int status;
        const char* kind;  // "game" document, "empty" default document, or "error"
    } cases[] = {
        {full, 200, "game"},
        {"/?ver=2&app=2", 200, "game"},
        {"/?ver=2&app=2&scale=abc&screenh=-1&appver=x.y", 200, "game"},
        {"/?app=2&ver=2&unknown=1", 200, "game"},
        {"/?ver=2&app=99", 200, "empty"},
        {"/", 400, "error"},
        {"/?app=2", 400, "error"},
        {"/?ver=1&app=2", 400, "error"},
        {"/?ver=2", 400, "error"},
        {"/?ver=2&app=abc", 400, "error"},
        {"/?ver=2&app=", 400, "error"},
        {"/?ver=2&app=2&app=3", 400, "error"},
        {"/?ver=2&ver=3&app=2", 400, "error"},
        // The same pair twice is one parameter to the HTTP library.
        {"/?ver=2&ver=2&app=2", 200, "game"},
        {"/?ver=2&app=2&screenh=" + longValue, 400, "error"},
        {"/?ver=2&app=2&scale=%ZZ", 200, "game"},
        {"/?ver=2&app=2&&&==&", 200, "game"},
        {"/?%=%&ver=2&app=2&%G=%%", 200, "game"},
        {"/?ver=%32&app=%32", 200, "game"},
        {"/?ver=2&app=2%00", 400, "error"},
        {"/?ver=2&app=%FF%FE", 400, "error"},
        {"/?ver=2&app=%EF%BC%92", 400, "error"},  // a full-width digit two
        {"/?ver=2&app=+2", 400, "error"},
        {"/?ver=2+&app=2", 400, "error"},
    };
    for (const auto& c : cases) {
        HttpReply reply = server_->get(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        auto doc = parseJson(reply.body);
        ASSERT_TRUE(doc.IsObject()) << c.target;
        // As a std::string the kind is compared by its text; comparing the char pointers would
        // compare addresses.
        const std::string kind = c.kind;
        // Together the three lines sort each answer into exactly one kind: a document with
        // screens, an object with no members, or an error.
        EXPECT_EQ(doc.HasMember("screens"), kind == "game") << c.target;
        EXPECT_EQ(doc.HasMember("error"), kind == "error") << c.target;
        EXPECT_EQ(doc.MemberCount() == 0, kind == "empty") << c.target;
    }
}

// The stand-in of the native text-ad endpoint answers the frames the document names with an
// advert, any other with "no_ad", and points every address back at this server.
TEST_F(DefaultContent, TheNativeAdStandinAnswersInTheEndpointsForm) {
    // The outcome travels in the body's "status". An unknown or absent frame is still HTTP 200, so
    // the loop asserts 200 before it looks at the body.
    const struct {
        std::string target;
        const char* status;
    } cases[] = {
        {"/opt/native/api/v1?frameid=tinktink-title", "ok"},
        {"/opt/native/api/v1?frameid=tinktink-prepare&ida=abc&lat=0", "ok"},
        {"/opt/native/api/v1?frameid=unknown", "no_ad"},
        {"/opt/native/api/v1", "no_ad"},
        {"/opt/native/api/v1?frameid=%22%3E%3Cx", "no_ad"},
    };
    for (const auto& c : cases) {
        HttpReply reply = server_->get(c.target);
        ASSERT_EQ(reply.status, 200) << c.target;
        auto doc = parseJson(reply.body);
        ASSERT_TRUE(doc.IsObject()) << c.target;
        EXPECT_STREQ(doc["status"].GetString(), c.status) << c.target;
        // The impression address is expected for "no_ad" answers too, so these checks stand before
        // the early continue.
        const std::string impression = doc["imp_url"].GetString();
        ASSERT_EQ(impression.rfind(server_->baseUrl() + "/opt/native/imp?frameid=", 0), 0u) << impression;
        // The frame id "%22%3E%3Cx" decodes to a quote, two angle brackets and an x. If it were
        // echoed decoded, one of these characters would show up in the address.
        EXPECT_EQ(impression.find_first_of("\"<> "), std::string::npos) << impression;
        EXPECT_EQ(server_->get(impression.substr(server_->baseUrl().size())).status, 200) << impression;
        // Advert text and landing page are required only when there is an advert.
        if (std::string(c.status) != "ok") continue;
        EXPECT_STREQ(doc["type"].GetString(), "native");
        EXPECT_GT(std::strlen(doc["text"].GetString()), 0u);
        const std::string landing = doc["landing_url"].GetString();
        ASSERT_EQ(landing.rfind(server_->baseUrl(), 0), 0u) << landing;
        EXPECT_EQ(server_->get(landing.substr(server_->baseUrl().size())).status, 200) << landing;
    }
    // Two different frame ids are refused outright rather than resolved to the first or the last.
    EXPECT_EQ(server_->get("/opt/native/api/v1?frameid=a&frameid=b").status, 400);
}

// Finds the change time exactly as the game does: html → head → first meta, then that meta and
// its following siblings, the first with name="changed" and a content attribute.
TEST_F(DefaultContent, TheNewsPageYieldsItsChangeTimeToTheGamesXmlReader) {
    HttpReply reply = server_->get("/pages/news.html");
    ASSERT_EQ(reply.status, 200);
    // RapidXML parses in place: it writes into the buffer and needs a terminating zero, hence the
    // mutable copy. Its nodes point into this buffer, so the buffer must live as long as the
    // document.
    std::vector<char> text(reply.body.begin(), reply.body.end());
    text.push_back('\0');
    rapidxml::xml_document<> xml;
    ASSERT_NO_THROW(xml.parse<0>(text.data()));
    auto* html = xml.first_node("html");
    ASSERT_NE(html, nullptr);
    auto* head = html->first_node("head");
    ASSERT_NE(head, nullptr);
    const char* changed = nullptr;
    // next_sibling() without a name visits every following element, a title for instance, and not
    // just metas. The loop ends at the first match, so a later "changed" entry has no effect.
    for (auto* meta = head->first_node("meta"); meta && !changed; meta = meta->next_sibling()) {
        auto* name = meta->first_attribute("name");
        auto* content = meta->first_attribute("content");
        if (name && content && std::strcmp(name->value(), "changed") == 0) changed = content->value();
    }
    ASSERT_NE(changed, nullptr);
    std::tm tm{};
    // strptime returns the first character it did not read, or null when the text does not fit.
    // Given "2024-05-01 12:00:00Z" it would stop at the Z, which the check for the terminating
    // zero below rejects.
    const char* end = strptime(changed, "%Y-%m-%d %H:%M:%S", &tm);
    ASSERT_NE(end, nullptr) << changed;
    EXPECT_EQ(*end, '\0') << changed;
    // tm_year counts from 1900, so the year 2020 is stored as 120.
    EXPECT_GE(tm.tm_year + 1900, 2020) << changed;
}

TEST_F(DefaultContent, EveryPageIsWellFormedXhtmlInJapanese) {
    for (const char* name : {"news", "help", "terms", "legal", "gacha", "apps", "store"}) {
        const std::string target = std::string("/pages/") + name + ".html";
        HttpReply reply = server_->get(target);
        ASSERT_EQ(reply.status, 200) << target;
        EXPECT_EQ(reply.header("Content-Type"), "application/xhtml+xml; charset=utf-8") << target;
        std::vector<char> text(reply.body.begin(), reply.body.end());
        text.push_back('\0');
        rapidxml::xml_document<> xml;
        // The parser throws on markup that is not well-formed, so an unclosed tag that a browser
        // would forgive fails here.
        ASSERT_NO_THROW(xml.parse<0>(text.data())) << target;
        auto* html = xml.first_node("html");
        ASSERT_NE(html, nullptr) << target;
        auto* lang = html->first_attribute("lang");
        ASSERT_NE(lang, nullptr) << target;
        EXPECT_STREQ(lang->value(), "ja") << target;
        auto* viewport = html->first_node("head")->first_node("meta");
        bool hasViewport = false;
        // Looks at metas only and at all of them; the viewport entry may stand anywhere among
        // them.
        for (; viewport; viewport = viewport->next_sibling("meta")) {
            auto* n = viewport->first_attribute("name");
            // The null test comes first because a meta may have no name, as one with only a
            // charset does. Or-ing keeps an earlier hit.
            hasViewport |= n && std::strcmp(n->value(), "viewport") == 0;
        }
        EXPECT_TRUE(hasViewport) << target << " is made for a phone screen";
    }
    EXPECT_EQ(server_->get("/pages/style.css").status, 200);
}

TEST_F(DefaultContent, TheGachaPageShowsTheOddsOfEachRarity) {
    HttpReply reply = server_->get("/pages/gacha.html");
    ASSERT_EQ(reply.status, 200);
    // The marker in the page source must have been replaced by the table; if it is still there, no
    // odds were filled in.
    EXPECT_EQ(reply.body.find("<!--gacha-odds-->"), std::string::npos);
    // The four counts add up to the total, 2800 + 2475 + 1430 + 210 = 6915, and each percentage is
    // its share rounded to two decimals: 210 / 6915 = 0.03037, shown as 3.04%. A change to the
    // rarity data changes these figures.
    for (const char* figure :
         {"40.49%", "35.79%", "20.68%", "3.04%", "2800 / 6915", "2475 / 6915", "1430 / 6915", "210 / 6915"}) {
        EXPECT_NE(reply.body.find(figure), std::string::npos) << figure;
    }
}
