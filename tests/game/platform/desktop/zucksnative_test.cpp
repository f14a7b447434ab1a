// The ticker's native adverts: what each kind of endpoint reply becomes.
#include <gtest/gtest.h>

#include "game/platform/desktop/Zucksnative.h"

// Each row goes through readreply with the same entry. In this table a line comes back just for
// status 200 with "ok", "native", a text, a landing_url and an imp_url together. A "no_ad" answer
// gives no text but still hands out its imp_url, unless the HTTP status is 500.
TEST(Zucksnative, RepliesBecomeALineAfterTheCurrentOneOrNothing) {
    Nkpromotextoftelopx entry;
    entry.speed = 55;
    entry.colour = {1, 0.5f, 0, 1};
    const struct {
        int status;
        std::string body;
        const char* text;  // "" for an empty answer
        const char* noadimpression;
    } cases[] = {
        {200,
         R"({"status": "ok", "type": "native", "text": "広告", "landing_url": "https://a/", "imp_url": "https://i/"})",
         "広告", ""},
        {200, R"({"status": "no_ad", "imp_url": "https://i/"})", "", "https://i/"},
        {200,
         R"({"status": "ok", "type": "banner", "text": "x", "landing_url": "https://a/", "imp_url": "https://i/"})", "",
         ""},
        {200, R"({"status": "ok", "type": "native", "text": "x", "landing_url": "https://a/"})", "", ""},
        {200, R"({"status": "ok", "type": "native", "landing_url": "https://a/", "imp_url": "https://i/"})", "", ""},
        {200, R"({"status": "error", "imp_url": "https://i/"})", "", ""},
        {200, "not json", "", ""},
        {500, R"({"status": "no_ad", "imp_url": "https://i/"})", "", ""},
    };
    for (const auto& c : cases) {
        kivo::HttpResponse response;
        response.status = c.status;
        response.body = c.body;
        // Starts with a leftover value, so a reply that does not overwrite it fails the row: even
        // unreadable JSON has to leave it empty.
        std::string noadimpression = "stale";
        Teloptextwithimpurl answer = Zucksnative::readreply(response, entry, noadimpression);
        EXPECT_EQ(answer.text.text, c.text) << c.body;
        EXPECT_EQ(noadimpression, c.noadimpression) << c.body;
        // Rows without a text end here, since the fields below are only promised for a real line.
        if (std::string(c.text).empty()) continue;
        EXPECT_EQ(answer.text.placement, 1);
        EXPECT_FLOAT_EQ(answer.text.speed, 55);
        // 0.5 * 255 is 127.5 and the fraction is dropped, so green is 127, not 128.
        EXPECT_EQ(answer.text.colour.tobytes(), kivo::Color4B(255, 127, 0, 255));
        EXPECT_EQ(answer.text.target.nktargettype(), Nkpromonewtargetx::Nktargettype_url);
        EXPECT_EQ(answer.text.target.detail(), "https://a/");
        EXPECT_EQ(answer.impurl, "https://i/");
    }
}

TEST(Zucksnative, WithoutAnEndpointNothingIsSent) { EXPECT_EQ(Zucksnative::request({}, "", "", false), 0); }
