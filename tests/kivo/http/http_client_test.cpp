/*
 * Runs the HTTP client against a real loopback server on its own thread, so no outside network is
 * needed. Requests start with get(), and their completions run on the test's thread when the
 * client is polled, either by the drain loop or by the Director's frames. The client is a
 * singleton whose settings and request numbers last until it is destroyed, which the fixture does
 * after each test. The last test records real answers through an observer, then destroys the
 * client and has a new one answer the same requests from that record.
 */
#include "kivo/io/HttpClient.h"

#include "kivo/core/Director.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using kivo::HttpClient;
using kivo::HttpResponse;

namespace {

// A loopback server on a free port, run on its own thread for the length of one test.
class LocalServer {
public:
    // The routes are set up before the server thread starts, and the constructor returns only once
    // the server is running, so a test's first request cannot arrive too early.
    LocalServer() {
        server_.Get("/ok",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(10000, 'x'), "text/plain");
        });
        // No Content-Length: the limit must be caught while the body streams in.
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called repeatedly with the number of bytes sent so far: ten chunks
            // of 1000 bytes bring the offset to 10000, and the next call ends the body.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 10000) {
                    sink.done();
                    return true;
                }
                const std::string chunk(1000, 'y');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Waits up to 3 s (300 steps of 10 ms), checking the flag at each step so that the
            // destructor need not sit out the whole delay.
            for (int i = 0; i < 300 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        // Binding happens here rather than on the thread, so the port is already known when url()
        // is first used.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        // The order matters: the flag releases a handler still waiting in /slow, stop() makes the
        // listening call return, and only then can the join finish. Destroying the thread object
        // unjoined would terminate the program.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::thread thread_;
    // Written by the test's thread and read by a server thread, hence atomic.
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

// A loopback port with nothing listening on it.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // The port stays zero from the initialiser, which asks the system to pick a free one.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    // Reads back the port the system chose. It is in network byte order, so it is converted on
    // return.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Gives each test its own server and a fresh client. TearDown() runs before the server member is
// destroyed, so the client is gone while the server is still up. Destroying the client also keeps
// one test's limits and timeouts from reaching the next.
class HttpClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        HttpClient::destroyInstance();
        kivo::Director::destroyInstance();
    }

    // Polls until nothing is outstanding; gives up after 10 s so a fault cannot hang the run.
    static void drain() {
        auto* client = HttpClient::getInstance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client->pendingCount() > 0 && std::chrono::steady_clock::now() < deadline) client->poll(50);
    }

    // Turns get() into a blocking call: the completion fills the result while drain() polls. An
    // empty optional means that no answer came before drain() gave up.
    static std::optional<HttpResponse> fetch(const std::string& url) {
        std::optional<HttpResponse> result;
        HttpClient::getInstance()->get(url, "t", [&](const HttpResponse& r) { result = r; });
        drain();
        return result;
    }

    LocalServer server_;
};

TEST_F(HttpClientTest, AnswersAndFailures) {
    struct Case {
        const char* name;
        std::string url;
        size_t maxBody;
        double totalTimeout;
        int status;
        bool succeeded;
        std::string body;
    };
    // Status 0 stands for no HTTP answer at all. The oversized bodies keep status 200 because the
    // headers arrived before the body was refused, so status alone does not decide success. The
    // limit is inclusive: 10000 bytes pass a limit of 10000 and fail one of 1000.
    const Case cases[] = {
        {"success", server_.url("/ok"), 1 << 20, 5, 200, true, "hello"},
        {"not found", server_.url("/nothing-here"), 1 << 20, 5, 404, false, ""},
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/ok", 1 << 20, 5, 0, false, ""},
        {"timeout", server_.url("/slow"), 1 << 20, 0.2, 0, false, ""},
        {"announced body too large", server_.url("/big"), 1000, 5, 200, false, ""},
        {"streamed body too large", server_.url("/big-chunked"), 1000, 5, 200, false, ""},
        {"body exactly at the limit", server_.url("/big"), 10000, 5, 200, true, std::string(10000, 'x')},
        {"malformed url", "http://[::1", 1 << 20, 5, 0, false, ""},
        {"protocol other than http", "file:///etc/hostname", 1 << 20, 5, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* client = HttpClient::getInstance();
        // All cases share one client, so both settings are written again for each case.
        client->setMaxBodyBytes(c.maxBody);
        client->setTimeouts(2, c.totalTimeout);
        auto response = fetch(c.url);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->succeeded(), c.succeeded);
        EXPECT_EQ(response->tag, "t");
        // A 404 enters neither branch: the server did answer, so no error text is demanded.
        if (c.succeeded) {
            EXPECT_EQ(response->error, "");
            EXPECT_EQ(response->body, c.body);
        } else if (c.status == 0 || c.status == 200) {
            // No answer or a refused body must say why.
            EXPECT_NE(response->error, "");
        }
    }
}

TEST_F(HttpClientTest, ARequestsOwnLimitsBeatTheClientsSettings) {
    struct Case {
        const char* name;
        std::string url;
        kivo::HttpRequestOptions options;
        bool succeeded;
    };
    // Fields left out of the braces keep their defaults, which leaves the client's own setting in
    // force; the last case sets none at all.
    const Case cases[] = {
        {"own body limit refuses", server_.url("/big"), {.maxBodyBytes = 1000}, false},
        {"own body limit refuses a streamed body", server_.url("/big-chunked"), {.maxBodyBytes = 1000}, false},
        {"own body limit admits", server_.url("/big"), {.maxBodyBytes = 10000}, true},
        {"own whole-request timeout", server_.url("/slow"), {.totalTimeoutSeconds = 0.2}, false},
        {"client settings when the request has none", server_.url("/big"), {}, true},
    };
    auto* client = HttpClient::getInstance();
    // These settings are looser than every limit in the table: 1 MiB would admit the 10000 bytes
    // and 30 s would outlast the slow page. A refusal can therefore come only from the request's
    // own options.
    client->setMaxBodyBytes(1 << 20);
    client->setTimeouts(30, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HttpResponse> result;
        const auto start = std::chrono::steady_clock::now();
        client->get(
            c.url, "t", [&](const HttpResponse& r) { result = r; }, c.options);
        drain();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->succeeded(), c.succeeded);
        if (!c.succeeded) {
            // A refused body is not handed over in part, even when some of it had already streamed
            // in.
            EXPECT_NE(result->error, "");
            EXPECT_EQ(result->body, "");
        }
        // The slow page answers after 3 s: only the request's own timeout ends it sooner.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST_F(HttpClientTest, CompletionsRunOnlyFromPollAndNeverAfterCancel) {
    auto* client = HttpClient::getInstance();
    int calls = 0;
    std::string tags;
    client->get(server_.url("/ok"), "kept", [&](const HttpResponse& r) {
        ++calls;
        tags += r.tag;
    });
    auto dropped = client->get(server_.url("/ok"), "dropped", [&](const HttpResponse& r) {
        ++calls;
        tags += r.tag;
    });
    // A request that cannot even start is still answered later, not inside get().
    client->get("", "empty", [&](const HttpResponse& r) {
        ++calls;
        tags += r.tag;
    });
    // Three requests are outstanding, one of them with an empty address, yet nothing has run
    // because the client has not been polled.
    EXPECT_EQ(calls, 0);
    client->cancel(dropped);
    // No request has this number. The two expected answers below show that cancelling an unknown
    // one disturbs nothing.
    client->cancel(12345);
    drain();
    EXPECT_EQ(calls, 2);
    // The tags are searched for rather than compared as one string, since the order in which the
    // two answers arrive is not fixed.
    EXPECT_NE(tags.find("kept"), std::string::npos);
    EXPECT_NE(tags.find("empty"), std::string::npos);
    EXPECT_EQ(tags.find("dropped"), std::string::npos);
}

TEST_F(HttpClientTest, CompletionMayStartTheNextRequest) {
    auto* client = HttpClient::getInstance();
    std::vector<int> statuses;
    client->get(server_.url("/ok"), "first", [&](const HttpResponse& r) {
        statuses.push_back(r.status);
        // This get() runs inside the poll that delivers the first answer. The new request must be
        // counted as pending before that poll returns, or drain() would stop without waiting for
        // it.
        client->get(server_.url("/missing"), "second",
                    [&](const HttpResponse& again) { statuses.push_back(again.status); });
    });
    drain();
    EXPECT_EQ(statuses, (std::vector<int>{200, 404}));
}

TEST_F(HttpClientTest, TheDirectorsFramesDeliverCompletions) {
    auto* director = kivo::Director::getInstance();
    std::optional<HttpResponse> result;
    HttpClient::getInstance()->get(server_.url("/ok"), "frame", [&](const HttpResponse& r) { result = r; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!result && std::chrono::steady_clock::now() < deadline) {
        // Nothing here polls the client directly; stepping the Director has to do it. The sleep
        // below gives the server real time to answer, as the step's 1/60 s is only a number passed
        // in.
        director->step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->body, "hello");
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 0u);
}

TEST_F(HttpClientTest, DestroyingDropsOutstandingRequestsSilently) {
    bool called = false;
    // The page takes 3 s to answer, so the request is still outstanding when the client is
    // destroyed.
    HttpClient::getInstance()->get(server_.url("/slow"), "t", [&](const HttpResponse&) { called = true; });
    HttpClient::getInstance()->poll();
    HttpClient::destroyInstance();
    // This creates a new client, and polling it shows that the old request was not carried over.
    HttpClient::getInstance()->poll();
    EXPECT_FALSE(called);
}

}  // namespace

// A journal's tap: every answer is seen with its request's number and address, in delivery
// order, the failures too; a replay's source then answers the same requests without a network,
// in the order and at the poll it says, and an answer for a request that is not waiting, or
// that asked elsewhere, goes to the unmatched handler and reaches no completion.
TEST_F(HttpClientTest, AJournalSeesEveryAnswerAndAReplayAnswersFromIt) {
    std::vector<HttpClient::Exchange> seen;
    // The observer is static and refers to a local vector, so it is removed once both answers are
    // recorded.
    HttpClient::setObserver([&](const HttpClient::Exchange& e) { seen.push_back(e); });
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/ok";
    fetch(server_.url("/ok"));
    fetch(refused);
    HttpClient::setObserver(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].request, 1u);
    EXPECT_EQ(seen[0].url, server_.url("/ok"));
    EXPECT_EQ(seen[0].response.body, "hello");
    EXPECT_EQ(seen[1].request, 2u);
    EXPECT_FALSE(seen[1].response.error.empty());
    // Numbering starts again with a new client, so the two requests made below become 1 and 2 and
    // line up with the recorded exchanges.
    HttpClient::destroyInstance();

    // Delivered in the journal's order (request 2 first); request 1 asks for another address
    // than the journal's, and request 5 was never made.
    std::vector<std::vector<HttpClient::Exchange>> polls = {{}, {seen[1], seen[0]}};
    polls[1][1].url = "http://elsewhere/";
    HttpClient::Exchange stranger = seen[0];
    stranger.request = 5;
    polls[1].push_back(stranger);
    size_t poll = 0;
    std::vector<std::string> unmatched;
    // Each poll takes the next batch: the first is empty, the second holds requests 2, 1 and 5 in
    // that order, and any later one would be empty again.
    HttpClient::setAnswerSource(
        [&] { return poll < polls.size() ? polls[poll++] : std::vector<HttpClient::Exchange>{}; },
        [&](const HttpClient::Exchange&, const std::string& why) { unmatched.push_back(why); });
    auto* client = HttpClient::getInstance();
    std::vector<std::string> answered;
    client->get(server_.url("/ok"), "first", [&](const HttpResponse& r) { answered.push_back(r.tag + " " + r.body); });
    client->get(refused, "second", [&](const HttpResponse& r) { answered.push_back(r.tag + " " + r.error); });
    EXPECT_EQ(client->pendingCount(), 2u);
    client->poll();
    EXPECT_TRUE(answered.empty()) << "the source had nothing due at the first poll";
    client->poll();
    // Both handlers refer to locals, and a failing ASSERT returns at once, so they are removed
    // before the checks.
    HttpClient::setAnswerSource(nullptr, nullptr);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0], "second " + seen[1].response.error);
    ASSERT_EQ(unmatched.size(), 2u);
    EXPECT_NE(unmatched[0].find("asked for " + server_.url("/ok")), std::string::npos) << unmatched[0];
    EXPECT_NE(unmatched[1].find("no request 5"), std::string::npos) << unmatched[1];
    // The answer with the wrong address did not complete request 1, which stays pending until it
    // is cancelled by its number.
    EXPECT_EQ(client->pendingCount(), 1u);
    client->cancel(1);
    EXPECT_EQ(client->pendingCount(), 0u);
}
