// The news page's change time and the "new" mark of the title scene's news button.
#include "Localserver.h"
#include "Profilefixture.h"

#include <memory>

#include "game/profile/Newspagewatch.h"

namespace {

// Counts the engine's notices. The tests wait on this count for answers that arrive later, and
// compare it to show that a step gave exactly one notice or none.
struct Enginelistener : Protocol_engine {
    int taptimes = 0;
    void urltaptimesUpdated() override { ++taptimes; }
};

// Wraps the given head content in a well-formed XHTML page with some non-ASCII text in its body.
// Cases about broken markup or a missing head write their whole body themselves.
std::string page(const std::string& head) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" +
           head + "</head><body><p>お知らせ</p></body></html>";
}

// Makes the very large inputs for the nesting cases; a million "<a>" are about 3 MB of elements
// that are never closed.
std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

}  // namespace

// Hands page bodies straight to the parser, without a server, so each case tests only how the time
// is found and read.
TEST_F(Profiletest, ChangeTimeOfAPage) {
    struct Case {
        const char* what;
        std::string body;
        bool found;
        long long milliseconds;
    };
    // 2016-05-02 09:00:00 in UTC, the test's local zone.
    const long long may2 = 1462179600000LL;
    // The search begins at the head's first meta and goes on through its siblings; the first one
    // with both the name and a content decides. Input that does not parse, or nests too deeply,
    // must come back as "not found" and not exhaust the stack. The epoch case is found with the
    // value 0, so only the returned flag tells success from failure, never the number.
    const Case cases[] = {
        {"first meta", page("<meta name=\"changed\" content=\"2016-05-02 09:00:00\"/>"), true, may2},
        {"a later sibling",
         page("<meta charset=\"utf-8\"/><title>t</title><meta name=\"changed\" content=\"2016-05-02 09:00:01\"/>"),
         true, may2 + 1000},
        {"the first of two",
         page("<meta name=\"changed\" content=\"2016-05-02 09:00:00\"/><meta name=\"changed\" content=\"2017-01-01 "
              "00:00:00\"/>"),
         true, may2},
        {"name without content",
         page("<meta name=\"changed\"/><meta name=\"changed\" content=\"2016-05-02 09:00:00\"/>"), true, may2},
        {"no such meta", page("<meta name=\"author\" content=\"x\"/>"), false, 0},
        {"no meta at all", page("<title>t</title>"), false, 0},
        {"no head", "<html><body><meta name=\"changed\" content=\"2016-05-02 09:00:00\"/></body></html>", false, 0},
        {"meta before head's first meta is not looked at",
         "<html><meta name=\"changed\" content=\"2016-05-02 09:00:00\"/><head/></html>", false, 0},
        {"HTML5 void tags do not parse",
         "<!DOCTYPE html><html><head><meta charset=utf-8><meta name=\"changed\" content=\"2016-05-02 "
         "09:00:00\"></head></html>",
         false, 0},
        {"not a time", page("<meta name=\"changed\" content=\"yesterday\"/>"), false, 0},
        {"empty body", "", false, 0},
        {"nested a million deep", "<html><head>" + repeated("<a>", 1000000), false, 0},
        {"quotes cannot hide open elements", "<html><head>" + repeated("<a x=\"/>\">", 1000000), false, 0},
        // Closing tags inside what the parser skips whole must not make room for more nesting.
        {"closings in a comment", "<html><head><!--" + repeated("</a>", 1000000) + "-->" + repeated("<a>", 1000000),
         false, 0},
        {"closings in a processing instruction",
         "<html><head><?x " + repeated("</a>", 1000000) + "?>" + repeated("<a>", 1000000), false, 0},
        {"closings in CDATA", "<html><head><![CDATA[" + repeated("</a>", 1000000) + "]]>" + repeated("<a>", 1000000),
         false, 0},
        {"closings in a DOCTYPE subset",
         "<!DOCTYPE html [" + repeated("</a>", 1000000) + "]><html><head>" + repeated("<a>", 1000000), false, 0},
        {"closings with nothing open", repeated("</a>", 1000000) + "<html><head>" + repeated("<a>", 1000000), false, 0},
        {"comments and CDATA are still read past",
         page("<!-- </head> --><![CDATA[</x>]]><?pi </y>?><meta name=\"changed\" content=\"2016-05-02 09:00:00\"/>"),
         true, may2},
        // Change times outside 1970..9999 are no change, and never overflow on the way.
        {"year 300000000", page("<meta name=\"changed\" content=\"300000000-01-01 00:00:00\"/>"), false, 0},
        {"year -2147483648", page("<meta name=\"changed\" content=\"-2147483648-01-01 00:00:00\"/>"), false, 0},
        {"year past any int", page("<meta name=\"changed\" content=\"99999999999-01-01 00:00:00\"/>"), false, 0},
        {"year 1969", page("<meta name=\"changed\" content=\"1969-12-31 23:59:59\"/>"), false, 0},
        {"year 10000", page("<meta name=\"changed\" content=\"10000-01-01 00:00:00\"/>"), false, 0},
        {"the epoch", page("<meta name=\"changed\" content=\"1970-01-01 00:00:00\"/>"), true, 0},
        {"the last second of 9999", page("<meta name=\"changed\" content=\"9999-12-31 23:59:59\"/>"), true,
         253402300799000LL},
        {"text after the time", page("<meta name=\"changed\" content=\"2016-05-02 09:00:00x\"/>"), false, 0},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a time left over from the one before cannot pass for a
        // result.
        long long milliseconds = 0;
        EXPECT_EQ(Engine::changedtimeofhtml(c.body, milliseconds), c.found) << c.what;
        // What the output holds after a failure is not part of the rule, so it is compared only
        // when a time was found.
        if (c.found) {
            EXPECT_EQ(milliseconds, c.milliseconds) << c.what;
        }
    }
}

TEST_F(Profiletest, NewsPageNewMark) {
    Localserver server;
    std::string url = server.base() + "/news.html";
    server.page("/news.html", page("<meta name=\"changed\" content=\"2016-05-02 09:00:00\"/>"));
    Enginelistener listener;
    engine()->addListener(&listener);
    EXPECT_FALSE(engine()->hasTaptimeForUrl(url));

    engine()->checkchangedtimeofhtmlaturl(url);
    // The answer comes in only while the test pumps, so the count must be waited for before
    // anything about the page is checked.
    ASSERT_TRUE(pumpuntil([&] { return listener.taptimes == 1; }));
    EXPECT_TRUE(engine()->hasTaptimeForUrl(url));
    // No tap is stored for this address yet, so a page with a known change time counts as new.
    EXPECT_TRUE(engine()->hasNewerContentForUrl(url));

    engine()->storeTaptimeForUrl(url);
    // Storing the tap gives its notice during the call, so no pumping is needed here.
    EXPECT_EQ(listener.taptimes, 2);
    EXPECT_FALSE(engine()->hasNewerContentForUrl(url));
    // This "u" is a key inside the document "e", not the profile's document. It maps each address
    // to the page's change time, in milliseconds as decimal text, and not to the moment of the
    // tap.
    EXPECT_EQ(readdocument("e")["u"].asValueMap().at(url).asString(), "1462179600000");

    // After a restart the page must be read again before the button shows; an unchanged page
    // carries no mark, a newer one does.
    engine()->removeListener(&listener);
    // The restart drops the engine, so the listener is taken off the old one first and added to
    // the new one afterwards. The listener itself lives on, which is why its count goes on from 2.
    restart();
    engine()->addListener(&listener);
    EXPECT_FALSE(engine()->hasTaptimeForUrl(url));
    engine()->checkchangedtimeofhtmlaturl(url);
    ASSERT_TRUE(pumpuntil([&] { return listener.taptimes == 3; }));
    // The stored time survived the restart and equals the page's, so there is no mark.
    EXPECT_FALSE(engine()->hasNewerContentForUrl(url));
    // The same address now carries a later time, 25 hours after the stored one, and that alone
    // must bring the mark back.
    server.page("/news.html", page("<meta name=\"changed\" content=\"2016-05-03 10:00:00\"/>"));
    engine()->checkchangedtimeofhtmlaturl(url);
    ASSERT_TRUE(pumpuntil([&] { return listener.taptimes == 4; }));
    EXPECT_TRUE(engine()->hasNewerContentForUrl(url));
    engine()->removeListener(&listener);
}

TEST_F(Profiletest, NewsPageFailuresChangeNothing) {
    Localserver server;
    Enginelistener listener;
    engine()->addListener(&listener);
    // The body holds a valid change time on purpose: the status 500 must be enough to ignore it.
    server.answer(500, page("<meta name=\"changed\" content=\"2016-05-02 09:00:00\"/>"));
    std::string url = server.base() + "/news.html";
    engine()->checkchangedtimeofhtmlaturl(url);
    // No notice is expected, so there is no count to wait for. The end of the request is the only
    // sign that the failure has been handled.
    ASSERT_TRUE(pumpuntil([] { return kivo::HttpClient::getInstance()->pendingCount() == 0; }));
    std::string closed = Localserver::closedbase() + "/news.html";
    engine()->checkchangedtimeofhtmlaturl(closed);
    ASSERT_TRUE(pumpuntil([] { return kivo::HttpClient::getInstance()->pendingCount() == 0; }));
    EXPECT_EQ(listener.taptimes, 0);
    EXPECT_FALSE(engine()->hasTaptimeForUrl(url));
    EXPECT_FALSE(engine()->hasTaptimeForUrl(closed));
    // Opening the page without a known change time stores nothing.
    engine()->storeTaptimeForUrl(url);
    // Not even an empty engine document may be written when there was nothing to store.
    EXPECT_FALSE(fileexists("e"));
    engine()->removeListener(&listener);
}

// The watch is its own object now: an answer that arrives after it is gone (the profile was
// reset while the page was loading) reaches no one, and one that arrives while it lives is told.
TEST_F(Profiletest, NewsPageAnswerAfterTheWatchIsGoneReachesNoOne) {
    Localserver server;
    server.page("/news.html", page("<meta name=\"changed\" content=\"2016-05-02 09:00:00\"/>"));
    const std::string url = server.base() + "/news.html";
    int told = 0;
    // Held by pointer so that the test can end the watch's life while its request is still under
    // way.
    auto watch = std::make_unique<Newspagewatch>([&told] { ++told; });
    watch->checkchangedtimeofhtmlaturl(url);
    // Comes before any pumping, so the answer has not been handed out yet when the watch goes.
    watch.reset();
    // Waits until the request is over; checking the count earlier would prove nothing, as the
    // answer could still be on its way.
    ASSERT_TRUE(pumpuntil([] { return kivo::HttpClient::getInstance()->pendingCount() == 0; }));
    EXPECT_EQ(told, 0);

    // The counterpart with the same page and the same callback: it shows that the zero above comes
    // from the watch being gone and not from a request that never works.
    Newspagewatch living([&told] { ++told; });
    living.checkchangedtimeofhtmlaturl(url);
    ASSERT_TRUE(pumpuntil([&] { return told == 1; }));
    EXPECT_TRUE(living.hasNewerContentForUrl(url));
    // The result is true here because the change time is known by now. The watch keeps it in its
    // own map, so the mark is gone at once without the page being read again.
    EXPECT_TRUE(living.storeTaptimeForUrl(url));
    EXPECT_EQ(living.taptimes().at(url).asString(), "1462179600000");
    EXPECT_FALSE(living.hasNewerContentForUrl(url));
}
