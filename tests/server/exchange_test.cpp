// The connection's protocol without a socket: framing, limits, pipelining and keep-alive,
// byte for byte as a client would send them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/ContentStore.h"
#include "server/Exchange.h"
#include "server/Options.h"

using namespace tinkserver;

namespace {

// One answer as converse() keeps it. The body is a copy, and a reply without a body becomes an
// empty string, so the two cannot be told apart here.
struct Answered {
    int status;
    bool close;
    std::string head;
    std::string body;
};

// Drives Exchange and Router directly with content built in memory, so no test here depends on
// files, ports or timing.
class ExchangeTest : public ::testing::Test {
protected:
    // Filled through a mutable pointer and then stored as a pointer to const, so that tests share
    // it read-only.
    ExchangeTest() {
        auto snapshot = std::make_shared<ContentSnapshot>();
        snapshot->fallbackPromotion = "{}";
        snapshot->promotion[2] = R"({"variables":{"banner":"50"}})";
        snapshot->pages["news.html"] = Page{"application/xhtml+xml; charset=utf-8", "<html/>"};
        snapshot_ = snapshot;
    }

    // Feeds `input` as one arrival and collects every answer, as the connection would: each
    // request is answered before the next is read, and a closing answer ends the conversation.
    std::vector<Answered> converse(const std::string& input, std::string* left = nullptr) {
        // One Exchange serves the whole input, as one connection would; each call of converse()
        // starts a new one.
        Exchange exchange(router_, "127.0.0.1");
        std::vector<Answered> answers;
        std::string_view rest = input;
        while (!rest.empty()) {
            // next() reports through `used` how many bytes the request took. Exactly these are
            // dropped, so the following request starts at the front of `rest`.
            std::size_t used = 0;
            Reply reply;
            if (exchange.next(rest, used, reply) == Exchange::Outcome::NeedMore) break;
            rest.remove_prefix(used);
            // The status starts after "HTTP/1.1 ", which is 9 characters, and atoi stops at the
            // space behind the number.
            answers.push_back(
                {std::atoi(reply.head.c_str() + 9), reply.close, reply.head, reply.body ? *reply.body : std::string()});
            if (reply.close) break;
        }
        // What remains is either an unfinished request or whatever followed a closing answer.
        if (left) *left = std::string(rest);
        return answers;
    }

    // The order matters: members are initialised as declared, and router_ is given options_. The
    // snapshot may be filled later, in the constructor body, because the lambda reads snapshot_
    // only when it is called.
    std::shared_ptr<const ContentSnapshot> snapshot_;
    ServerOptions options_;
    Router router_{[this] { return snapshot_; }, options_};
};

// Each line in `extra` must bring its own CRLF; the last CRLF added here is the blank line that
// ends the header.
std::string get(const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

}  // namespace

TEST_F(ExchangeTest, FramingThatCouldSmuggleARequestIsRefusedAndCloses) {
    // Unclear or unwanted framing gives 400, a method other than GET or HEAD gives 405. The huge
    // POST is refused from its header alone, without waiting for the announced bytes. Where both a
    // length and a coding are given, the order makes no difference.
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"GET with a body", get("/gettime", "Content-Length: 5\r\n") + "hello", 400},
        {"HEAD with a body", "HEAD /gettime HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"GET chunked", get("/gettime", "Transfer-Encoding: chunked\r\n") + "0\r\n\r\n", 400},
        {"GET other coding", get("/gettime", "Transfer-Encoding: gzip\r\n"), 400},
        {"junk length", get("/gettime", "Content-Length: 12abc\r\n"), 400},
        {"negative length", get("/gettime", "Content-Length: -1\r\n"), 400},
        {"two lengths", get("/gettime", "Content-Length: 0\r\nContent-Length: 4\r\n"), 400},
        {"length then coding", get("/gettime", "Content-Length: 4\r\nTransfer-Encoding: gzip\r\n"), 400},
        {"coding then length", get("/gettime", "Transfer-Encoding: gzip\r\nContent-Length: 4\r\n"), 400},
        {"POST both", "POST / HTTP/1.1\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"POST", "POST /gettime HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 405},
        {"POST huge", "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 405},
        {"unknown method", "BREW /gettime HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"HTTP/2 line", "GET /gettime HTTP/2.0\r\nHost: x\r\n\r\n", 400},
        {"bare LF", "GET /gettime HTTP/1.1\nHost: x\n\n", 400},
        {"space in name", get("/gettime", "Bad Name: 1\r\n"), 400},
        {"no method", " /gettime HTTP/1.1\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        // A second, ordinary request follows: it must never be answered on this connection.
        auto answers = converse(c.request + get("/healthz"));
        // Exactly one answer also shows that leftover body bytes such as "hello" were not read as
        // the start of another request.
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].status, c.status) << c.name;
        EXPECT_TRUE(answers[0].close) << c.name;
        EXPECT_NE(answers[0].head.find("Connection: close\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(answers[0].head.find("Keep-Alive"), std::string::npos) << c.name;
        // The Allow field belongs to 405 and must be absent from a 400, so the comparison checks
        // both ways.
        EXPECT_EQ(answers[0].head.find("Allow: GET, HEAD") != std::string::npos, c.status == 405) << c.name;
    }
    // An empty body is no body.
    auto answers = converse(get("/gettime", "Content-Length: 0\r\n"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_FALSE(answers[0].close);
}

TEST_F(ExchangeTest, HeaderCountAndSizeAreLimited) {
    std::string many;
    // get() adds a Host field of its own, so this request carries two fields more than the limit.
    for (std::size_t i = 0; i < kMaxHeaderFields + 1; ++i) many += "X-F" + std::to_string(i) + ": 1\r\n";
    std::string fewer;
    // With Host added this reaches exactly kMaxHeaderFields, the largest count still accepted.
    for (std::size_t i = 0; i < kMaxHeaderFields - 1; ++i) fewer += "X-F" + std::to_string(i) + ": 1\r\n";
    // An oversized request line is 414, oversized or too many fields are 431. The line that never
    // ends has no CRLF at all, so the limit must act on the bytes received so far; otherwise the
    // server would wait for more and there would be no answer.
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"one field too many", get("/gettime", many), 431},
        {"just within the count", get("/gettime", fewer), 200},
        {"one huge field", get("/gettime", "X-Big: " + std::string(kMaxHeaderBytes, 'h') + "\r\n"), 431},
        {"a request line that never ends", "GET /" + std::string(kMaxHeaderBytes + 10, 'a'), 414},
        {"a long target", get("/?x=" + std::string(kMaxHeaderBytes, 'x')), 414},
    };
    for (const auto& c : cases) {
        auto answers = converse(c.request);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].status, c.status) << c.name;
        EXPECT_EQ(answers[0].close, c.status != 200) << c.name;
    }
    // Short of the limit, an unfinished header waits for more.
    std::string left;
    // No answer and a non-empty rest together mean that the request is neither refused nor
    // dropped.
    EXPECT_TRUE(converse("GET /gettime HTTP/1.1\r\nX-Big: " + std::string(8000, 'h'), &left).empty());
    EXPECT_FALSE(left.empty());
}

TEST_F(ExchangeTest, PipelinedRequestsAreAnsweredInOrder) {
    std::string burst;
    const char* targets[] = {"/gettime", "/pages/news.html", "/nothing", "/v?app=2", "/healthz"};
    for (const char* target : targets) burst += get(target);
    // One complete HEAD, then a GET cut off in the middle of a field name.
    burst += "HEAD /pages/news.html HTTP/1.1\r\nHost: x\r\n\r\nGET /v?app=2 HTTP/1.1\r\nHo";
    std::string left;
    auto answers = converse(burst, &left);
    // Five targets and the HEAD; the cut-off request adds none.
    ASSERT_EQ(answers.size(), 6u);
    // Only the start is compared because the time itself varies.
    EXPECT_EQ(answers[0].body.rfind("{\"t\":", 0), 0u);
    EXPECT_EQ(answers[1].body, "<html/>");
    EXPECT_EQ(answers[2].status, 404);
    EXPECT_EQ(answers[3].body, "{\"v\":\"" TINKTINK_GAME_VERSION "\"}");
    EXPECT_EQ(answers[4].body, R"({"status":"ok"})");
    EXPECT_EQ(answers[5].status, 200);
    EXPECT_TRUE(answers[5].body.empty()) << "HEAD has no body";
    // HEAD announces the length a GET would send: "<html/>" is 7 characters.
    EXPECT_NE(answers[5].head.find("Content-Length: 7\r\n"), std::string::npos);
    // The 404 in the middle is included: an unknown path does not end the connection, unlike the
    // framing errors above.
    for (const auto& answer : answers) EXPECT_FALSE(answer.close);
    EXPECT_EQ(left, "GET /v?app=2 HTTP/1.1\r\nHo") << "the unfinished one waits for its rest";
}

TEST_F(ExchangeTest, KeepAliveFollowsTheClientsVersionAndWish) {
    // HTTP/1.1 stays open unless told otherwise and says nothing about it; HTTP/1.0 closes unless
    // the client asks for keep-alive, and the answer then confirms it.
    const struct {
        std::string request;
        bool close;
        const char* connectionField;
    } cases[] = {
        {get("/gettime"), false, nullptr},
        {get("/gettime", "Connection: close\r\n"), true, "close"},
        {"GET /gettime HTTP/1.0\r\n\r\n", true, "close"},
        {"GET /gettime HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false, "keep-alive"},
    };
    for (const auto& c : cases) {
        auto answers = converse(c.request);
        ASSERT_EQ(answers.size(), 1u) << c.request;
        EXPECT_EQ(answers[0].close, c.close) << c.request;
        // With no expected value the search is for a bare "Connection:", which must not be found,
        // so any such field fails the case. Otherwise the full line with its value must be there.
        const std::string field =
            c.connectionField ? std::string("Connection: ") + c.connectionField + "\r\n" : "Connection:";
        EXPECT_EQ(answers[0].head.find(field) != std::string::npos, c.connectionField != nullptr) << c.request;
    }
}
