// The pieces of the server that need no socket: the promotion builder, the gacha odds and the
// configuration.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>

#include "TestServer.h"
#include "server/GachaTable.h"
#include "server/Options.h"
#include "server/PromoDocument.h"

using namespace tinkserver;

namespace {

PictureReader readerOf(std::map<std::string, std::string> files) {
    // The map is captured by value, so the reader stays usable after the argument is gone. A name
    // that is not in the map gives nullopt, which stands for a picture that cannot be read.
    return [files](const std::string& name) -> std::optional<std::string> {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
    // The inputs leave one, two and no bytes over after groups of three, which gives two, one and
    // no padding signs: "M" is the bits 010011 01, so "T", then "Q" after filling with zeros, then
    // "==". The last input starts with a zero byte, hence its explicit length.
    const struct {
        std::string in, out;
    } cases[] = {{"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {std::string("\x00\xff\x10", 3), "AP8Q"}};
    for (const auto& c : cases) EXPECT_EQ(base64Encode(c.in), c.out) << c.in;
    // Long enough that an encoder wrapping at 64 or 76 columns would break the line.
    std::string expected;
    // Three "x" bytes encode to "eHh4", so 120 bytes make 40 such groups, 160 characters without
    // padding.
    for (int i = 0; i < 40; ++i) expected += "eHh4";
    EXPECT_EQ(base64Encode(std::string(120, 'x')), expected);
}

TEST(PromoDocument, PicturesBecomeBase64DataAndBaseIsTheServerAddress) {
    // The source holds a comment and a trailing comma after "50", neither of which strict JSON
    // allows, so the builder has to read a looser form than it writes.
    const char* source = R"({
    // authors may comment
    "images": {"b1": {"file": "b1.png"}},
    "variables": {"banner": "50",},
    "screens": {"screentitle": {"buttons": [
      {"off": "b1", "on": "b1", "target": {"type": "url", "target": "${base}/pages/news.html"}}]}}
  })";
    PromoBuild build = buildPromotionDocument(source, readerOf({{"b1.png", "PNGBYTES"}}), "http://10.0.0.1:9000");
    ASSERT_TRUE(build.ok) << build.error;
    EXPECT_TRUE(build.warnings.empty());
    // Parse without flags accepts neither comments nor trailing commas, so a successful parse
    // shows that both were dropped from the output.
    rapidjson::Document doc;
    doc.Parse(build.document.c_str());
    ASSERT_FALSE(doc.HasParseError()) << "the output must be strict JSON: " << build.document;
    // The builder replaces the "file" member with "data" holding the encoded bytes that the reader
    // returned, so the picture travels inside the document. The old member must be gone as well.
    EXPECT_STREQ(doc["images"]["b1"]["data"].GetString(), base64Encode("PNGBYTES").c_str());
    EXPECT_FALSE(doc["images"]["b1"].HasMember("file"));
    // The ${base} placeholder is replaced by the third argument of the call, while the rest of the
    // target is kept.
    EXPECT_STREQ(doc["screens"]["screentitle"]["buttons"][0]["target"]["target"].GetString(),
                 "http://10.0.0.1:9000/pages/news.html");
    EXPECT_STREQ(doc["variables"]["banner"].GetString(), "50");
}

TEST(PromoDocument, RefusesSourcesTheGameCouldNotUse) {
    // Each source has one mistake, paired with a fragment of the message it must produce. Matching
    // only a fragment leaves the surrounding wording free to change, but the member or picture at
    // fault still has to be named.
    const struct {
        const char* source;
        const char* errorHas;
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "JSON object"},
        {R"({"images": []})", "\"images\""},
        {R"({"images": {"a": "a.png"}})", "picture \"a\""},
        {R"({"images": {"a": {}}})", "needs \"file\" or \"data\""},
        {R"({"images": {"a": {"file": "missing.png"}}})", "cannot read missing.png"},
        {R"({"images": {"a": {"file": 7}}})", "must be a string"},
        {R"({"variables": {"banner": 50}})", "variable \"banner\""},
        {R"({"screens": []})", "\"screens\""},
        // Reads as infinity, which the writer cannot put back.
        {R"({"screens": {"s": {"images": [{"pos": {"x": 999999999999999999994e291}}]}}})", "cannot be written"},
    };
    for (const auto& c : cases) {
        // The reader has no files at all, so the case with missing.png gets as far as the read and
        // fails there. The other cases fail for the shape of the source.
        PromoBuild build = buildPromotionDocument(c.source, readerOf({}), "http://x");
        EXPECT_FALSE(build.ok) << c.source;
        EXPECT_NE(build.error.find(c.errorHas), std::string::npos) << c.source << " → " << build.error;
    }
}

TEST(PromoDocument, WarnsAboutEntriesTheGameWouldSkipOrShowBlank) {
    // The one known picture brings its data inline, so the build succeeds with an empty reader.
    // The rest holds one entry of each doubtful kind: an unknown picture in a button, one in an
    // image, an empty cycle button and a ticker with no texts.
    const char* source = R"({
    "images": {"known": {"data": "AA=="}},
    "screens": {"s": {
      "buttons": [{"off": "known", "on": "unknown"}],
      "images": [{"image": "alsounknown"}],
      "cyclebuttons": [{"buttons": []}],
      "telops": [{"pos": {}, "texts": []}]
    }}
  })";
    PromoBuild build = buildPromotionDocument(source, readerOf({}), "http://x");
    ASSERT_TRUE(build.ok) << build.error;
    // The warnings are joined into one text, so the checks depend neither on their order nor on
    // their number.
    std::string all;
    for (const auto& w : build.warnings) all += w + "\n";
    EXPECT_NE(all.find("\"on\" names no picture"), std::string::npos) << all;
    EXPECT_NE(all.find("\"image\" names no picture"), std::string::npos) << all;
    EXPECT_NE(all.find("cycle button without"), std::string::npos) << all;
    EXPECT_NE(all.find("ticker without"), std::string::npos) << all;
    EXPECT_EQ(all.find("\"off\""), std::string::npos) << "a known picture is fine: " << all;
}

TEST(GachaOdds, PercentagesRoundHalfUp) {
    // Exact halves are the cases to watch: 1/2000 is 0.05 %, which becomes "0.1" at one decimal.
    // Ordinary rounding is covered by 2800/6915, which is 40.4917 % and gives "40.49", and by 2/3,
    // which gives "67" at no decimals. Trailing zeros are kept, as in "0.50" and "100.00".
    const struct {
        long long part, whole;
        int decimals;
        const char* text;
    } cases[] = {{2800, 6915, 2, "40.49"}, {2475, 6915, 2, "35.79"}, {1430, 6915, 2, "20.68"}, {210, 6915, 2, "3.04"},
                 {100, 6915, 3, "1.446"},  {30, 6915, 3, "0.434"},   {1, 8, 1, "12.5"},        {1, 200, 2, "0.50"},
                 {1, 3, 0, "33"},          {2, 3, 0, "67"},          {1, 1, 2, "100.00"},      {1, 2000, 1, "0.1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(percentText(c.part, c.whole, c.decimals), c.text) << c.part << "/" << c.whole << " at " << c.decimals;
    }
}

TEST(GachaOdds, TheShippedTableMatchesTheGamesRarityTotals) {
    RarityTable table;
    std::string error;
    ASSERT_TRUE(parseRarityTable(servertest::readFile(TINKTINK_SOURCE_DIR "/server/content/data/mycoin_rarity.json"),
                                 table, error))
        << error;
    EXPECT_EQ(table.rarityOfCoin.size(), 94u);
    // The four rarity totals below add up to this: 2800 + 2475 + 1430 + 210 = 6915. With weights
    // of 100, 75, 55 and 30, as in the next test, they fit 28, 33, 26 and 7 coins, which is 94
    // together. A change to the shipped table has to keep these numbers in step.
    EXPECT_EQ(table.totalWeight(), 6915);
    EXPECT_EQ(table.weightOfAllCoinsOfRarity(1), 2800);
    EXPECT_EQ(table.weightOfAllCoinsOfRarity(2), 2475);
    EXPECT_EQ(table.weightOfAllCoinsOfRarity(3), 1430);
    EXPECT_EQ(table.weightOfAllCoinsOfRarity(4), 210);
    // Spot checks against the catalogue: coin 3 is the first rarest, coin 18 the first common.
    EXPECT_EQ(table.rarityOfCoin[2], 4);
    EXPECT_EQ(table.rarityOfCoin[17], 1);
    EXPECT_EQ(table.rarityOfCoin[93], 2);
}

TEST(GachaOdds, RefusesBrokenTables) {
    // A valid list of rarities, reused so that the cases built on it can fail only because of
    // their coins.
    const char* four = R"("rarities": [{"name":"N","weight":100},{"name":"R","weight":75},)"
                       R"({"name":"SR","weight":55},{"name":"UR","weight":30}])";
    std::string tooManyCoins = "1";
    // The text already holds one coin, so adding kMaxGachaCoins more makes a list that is exactly
    // one over the limit.
    for (std::size_t i = 0; i < kMaxGachaCoins; ++i) tooManyCoins += ",1";
    // Apart from broken JSON, these cover a missing or short list of rarities, no coins, a coin of
    // rarity 5 where only 1 to 4 exist, a rarity given as text and a weight of zero. In the
    // overflow case two coins of weight 2147483647 add up to 4294967294, beyond a signed 32-bit
    // integer.
    const std::string cases[] = {
        "{",
        R"({"coins": [1]})",
        R"({"rarities": [{"name":"N","weight":100}], "coins": [1]})",
        std::string("{") + four + R"(, "coins": []})",
        std::string("{") + four + R"(, "coins": [1, 5]})",
        std::string("{") + four + R"(, "coins": [1, "2"]})",
        R"({"rarities": [{"name":"N","weight":0},{"name":"R","weight":75},{"name":"SR","weight":55},)"
        R"({"name":"UR","weight":30}], "coins": [1]})",
        // Weights whose sum would overflow, and more coins than any catalogue.
        R"({"rarities": [{"name":"N","weight":2147483647},{"name":"R","weight":75},)"
        R"({"name":"SR","weight":55},{"name":"UR","weight":30}], "coins": [1, 1]})",
        std::string("{") + four + R"(, "coins": [)" + tooManyCoins + "]}",
    };
    for (const auto& json : cases) {
        RarityTable table;
        std::string error;
        EXPECT_FALSE(parseRarityTable(json, table, error)) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
}

// A source of nothing but brackets must be refused, not overflow the stack of a recursive
// parser or of the walks that follow it.
TEST(JsonSources, DeepNestingIsRefusedByEveryReader) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The brackets are wrapped in an object because each reader wants one at the top; a bare array
    // could be refused for that reason instead of for its depth. The checks on "nested deeper"
    // confirm which rule applied.
    const std::string deepObject = "{\"a\":" + deep + "}";
    std::string error;
    PromoBuild build = buildPromotionDocument(deepObject, readerOf({}), "http://x");
    EXPECT_FALSE(build.ok);
    EXPECT_NE(build.error.find("nested deeper"), std::string::npos) << build.error;
    RarityTable table;
    EXPECT_FALSE(parseRarityTable(deepObject, table, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    ServerOptions options;
    EXPECT_FALSE(applyConfigText(deepObject, options, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    // Nesting that a real author might write still reads.
    std::string fine =
        "{\"variables\": {}, \"screens\": {\"s\": {\"x\": " + std::string(40, '[') + std::string(40, ']') + "}}}";
    // This source is 43 levels deep: three objects and 40 arrays. A lower nesting limit would make
    // the test fail.
    EXPECT_TRUE(buildPromotionDocument(fine, readerOf({}), "http://x").ok);
}

TEST(Options, VersionsMustBeComparableByTheGame) {
    // A version needs at least two parts, each made of digits only and none empty. The last case
    // shows a cap on the length of a part: 1234567890 would fit a signed 32-bit integer, yet its
    // ten digits are refused.
    const struct {
        const char* version;
        bool ok;
    } cases[] = {{"1.0.0", true},     {"1.10", true},  {"2.0.1", true},        {"5", false},
                 {"", false},         {"1.", false},   {".1", false},          {"1..0", false},
                 {"1.0-beta", false}, {"1.+2", false}, {"1.1234567890", false}};
    for (const auto& c : cases) EXPECT_EQ(isComparableVersion(c.version), c.ok) << c.version;
}

TEST(Options, CommandLine) {
    const struct {
        std::vector<const char*> args;
        ParseOutcome outcome;
        int port;
        const char* errorHas;
    } cases[] = {
        {{}, ParseOutcome::Run, kDefaultPort, ""},
        {{"--port", "0"}, ParseOutcome::Run, 0, ""},
        {{"--port", "65536"}, ParseOutcome::Error, 0, "--port"},
        {{"--port", "80x"}, ParseOutcome::Error, 0, "--port"},
        {{"--port"}, ParseOutcome::Error, 0, "needs a value"},
        {{"--app-version", "2=5"}, ParseOutcome::Error, 0, "two or more"},
        {{"--app-version", "x=1.0"}, ParseOutcome::Error, 0, "application id"},
        {{"--app-version", "2"}, ParseOutcome::Error, 0, "APP=VERSION"},
        {{"--threads", "0"}, ParseOutcome::Error, 0, "--threads"},
        {{"--host", ""}, ParseOutcome::Error, 0, "--host"},
        {{"--verbose", "1"}, ParseOutcome::Error, 0, "unknown option"},
        {{"--bogus"}, ParseOutcome::Error, 0, "unknown option: --bogus"},
        {{"--app-version", "2=1.1"}, ParseOutcome::Error, 0, "as many parts as the game's own"},
        {{"--app-version", "2=1.0.0.0"}, ParseOutcome::Error, 0, "as many parts"},
        {{"--app-version", "7=1.1"}, ParseOutcome::Run, kDefaultPort, ""},
        {{"stray"}, ParseOutcome::Error, 0, "unexpected argument"},
        {{"--port", "1", "--help"}, ParseOutcome::Help, 0, "usage"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"tinktink-server"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Fresh options for each case, so a port or version set by one cannot leak into the next.
        ServerOptions options;
        std::string message;
        ParseOutcome outcome = parseCommandLine(static_cast<int>(argv.size()), argv.data(), options, message);
        std::string joined;
        for (const char* a : c.args) joined += std::string(a) + " ";
        EXPECT_EQ(outcome, c.outcome) << joined << message;
        if (c.outcome == ParseOutcome::Run) {
            EXPECT_EQ(options.port, c.port) << joined;
        }
        EXPECT_NE(message.find(c.errorHas), std::string::npos) << joined << "→ " << message;
    }
}

TEST(Options, TheDefaultAnswersTheGamesOwnVersion) {
    ServerOptions options;
    // at() throws when the entry is missing, so a default without the game's application fails the
    // test instead of comparing an empty string.
    EXPECT_EQ(options.versions.at(kGameAppId), TINKTINK_GAME_VERSION);
    EXPECT_TRUE(isComparableVersion(options.versions.at(kGameAppId)));
}

TEST(Options, TheCommandLineOverridesTheFileWhereverConfigStands) {
    servertest::TempDir dir;
    // argv below keeps a pointer into this path, so it has to be a named object that outlives the
    // parse.
    const auto file = dir.path() / "server.json";
    servertest::writeFile(file, R"({"port": 9001, "host": "0.0.0.0",
      "versions": {"2": "1.2.0", "5": "3.1"}, /* comments are fine */ "threads": 8})");
    // --config comes last on purpose: applying the arguments strictly from left to right would let
    // the file put port 9001 and version 3.1 back.
    std::vector<const char*> argv{"tinktink-server", "--port",   "9002",      "--app-version",
                                  "5=3.2",           "--config", file.c_str()};
    ServerOptions options;
    std::string message;
    ASSERT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), options, message), ParseOutcome::Run)
        << message;
    EXPECT_EQ(options.port, 9002);
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.threads, 8);
    // Versions are merged per application: 2 is named only in the file and keeps its value, while
    // 5 is replaced by the command line.
    EXPECT_EQ(options.versions.at(2), "1.2.0");
    EXPECT_EQ(options.versions.at(5), "3.2");
}

TEST(Options, ConfigFileMistakesAreNamed) {
    // A misspelt member such as "prot" is an error and is not ignored, so a typo cannot silently
    // leave the default port in force.
    const struct {
        const char* text;
        const char* errorHas;
    } cases[] = {{"[1]", "JSON object"},
                 {"{\"port\": \"80\"}", "\"port\""},
                 {"{\"port\": 70000}", "\"port\""},
                 {"{\"versions\": {\"2\": 1}}", "must be a string"},
                 {"{\"versions\": {\"2\": \"1\"}}", "two or more"},
                 {"{\"prot\": 80}", "unknown configuration member \"prot\""},
                 {"{\"port\": 80", "not valid JSON"}};
    for (const auto& c : cases) {
        ServerOptions options;
        std::string error;
        EXPECT_FALSE(applyConfigText(c.text, options, error)) << c.text;
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.text << " → " << error;
    }
}
