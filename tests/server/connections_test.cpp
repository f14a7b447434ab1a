// The real binary holding many connections at once: deadlines that a trickle of bytes cannot
// push back, refusals that end the connection, pipelines answered whole and in order, and idle
// or slow clients that starve no one.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "TestServer.h"

using namespace servertest;
using Clock = std::chrono::steady_clock;

namespace {

// A failed ASSERT returns only from this helper, so the calling test records the failure but
// carries on. gtest allows it here because the function returns void.
void sendAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    // The search moves on by one character after a hit, so overlapping matches would count too.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class Connections : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.log(); }
    ContentCopy content_;
    // Declared after content_ because it uses that folder's path, and destroyed before it, so the
    // server stops before its content is removed. Every test gets its own server, with a timeout
    // of 1 second and only two threads.
    ServerProcess server_{{"--content", content_.root().string(), "--timeout", "1", "--threads", "2"}};
};

}  // namespace

TEST_F(Connections, AWholeRequestMustArriveWithinTheDeadlineHoweverSteadyTheTrickle) {
    int fd = connectLoopback(server_.port());
    ASSERT_GE(fd, 0);
    // The request is 80 bytes long and never reaches its closing blank line. At one byte per 200
    // ms it would take 16 seconds, far beyond the deadline.
    const std::string request = "GET /gettime HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(40, 'z');
    const auto start = Clock::now();
    bool closed = false;
    std::string answer;
    // One byte every 200 ms: never silent for the 1 s timeout, yet the request is not done by then.
    for (char c : request) {
        if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
        // Serves as the 200 ms pause between bytes and also picks up the answer and the close as
        // soon as they come.
        answer += readUntilClosed(fd, 200, closed);
        if (closed) break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    EXPECT_TRUE(closed) << "the server kept a trickling client for " << seconds << " s";
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
}

TEST_F(Connections, AnIdleConnectionIsClosedAfterTheTimeout) {
    int fd = connectLoopback(server_.port());
    ASSERT_GE(fd, 0);
    // No "Connection: close" is sent, so the server keeps the connection open after answering and
    // only the idle timeout can end it.
    sendAll(fd, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    bool closed = false;
    std::string answer = readUntilClosed(fd, 5000, closed);
    ::close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(count(answer, "HTTP/1.1 200 OK"), 1u) << answer;
}

TEST_F(Connections, RefusedRequestsEndTheConnectionAndABodyIsNeverASecondRequest) {
    // Two of the bodies look like requests for /healthz. If the server refused the first request
    // but went on parsing, they would draw a second answer, which the count of one status line
    // below rules out.
    const struct {
        const char* name;
        std::string bytes;
        const char* status;
    } cases[] = {
        {"POST",
         "POST /gettime HTTP/1.1\r\nHost: x\r\nContent-Length: 30\r\n\r\n"
         "GET /healthz HTTP/1.1\r\nHost: x\r\n",
         "405"},
        {"GET with a body",
         "GET /gettime HTTP/1.1\r\nHost: x\r\nContent-Length: 35\r\n\r\n"
         "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n",
         "400"},
        {"negative length", "GET /gettime HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", "400"},
        {"both framings", "GET / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", "400"},
    };
    for (const auto& c : cases) {
        int fd = connectLoopback(server_.port());
        ASSERT_GE(fd, 0);
        sendAll(fd, c.bytes);
        bool closed = false;
        // The wait of 800 ms is shorter than the 1 second timeout, so a close seen here comes from
        // the refusal and not from idling.
        std::string answer = readUntilClosed(fd, 800, closed);
        ::close(fd);
        EXPECT_TRUE(closed) << c.name << ": the connection must end well before the idle timeout";
        EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.name << ": " << answer;
        EXPECT_EQ(count(answer, "HTTP/1.1 "), 1u) << c.name << ": " << answer;
        EXPECT_EQ(answer.find("Keep-Alive"), std::string::npos) << c.name;
    }
}

TEST_F(Connections, APipelineIsAnsweredWholeAndInOrder) {
    int fd = connectLoopback(server_.port());
    ASSERT_GE(fd, 0);
    std::string burst;
    // Two kinds of request alternate, so neighbouring answers have different bodies and a swap can
    // be noticed. The page request at the end closes the connection, which makes 201 answers in
    // all.
    for (int i = 0; i < 200; ++i) {
        burst += i % 2 ? "GET /v?app=2 HTTP/1.1\r\nHost: x\r\n\r\n" : "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    burst += "GET /pages/help.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    sendAll(fd, burst);
    bool closed = false;
    std::string answers = readUntilClosed(fd, 5000, closed);
    ::close(fd);
    EXPECT_TRUE(closed);
    ASSERT_EQ(count(answers, "HTTP/1.1 200 OK"), 201u);
    size_t at = 0;
    for (int i = 0; i < 200; ++i) {
        const char* body = i % 2 ? "{\"v\":\"" : "{\"status\":\"ok\"}";
        size_t next = answers.find(body, at);
        ASSERT_NE(next, std::string::npos) << "answer " << i;
        // "at" is the start of the previous body, so the inner search finds this answer's status
        // line and the outer one the line after it. The body must lie between them; for answer 0
        // that means before the second status line.
        ASSERT_LT(next, answers.find("HTTP/1.1 200", answers.find("HTTP/1.1 200", at) + 1))
            << "answer " << i << " out of order";
        at = next;
    }
    EXPECT_NE(answers.find("</html>", at), std::string::npos) << "the last one is the page";
}

TEST_F(Connections, HundredsOfIdleAndSlowClientsStarveNoOne) {
    std::vector<int> held;
    // Of the 400 connections, 100 stop in the middle of a request and 300 send nothing. A server
    // that tied up a thread per connection would have both threads taken at once.
    for (int i = 0; i < 400; ++i) {
        int fd = connectLoopback(server_.port());
        ASSERT_GE(fd, 0) << "connection " << i;
        // One in four has started a request and stopped.
        if (i % 4 == 0) sendAll(fd, "GET /gettime HTTP/1.1\r\nHo");
        held.push_back(fd);
    }
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(server_.get(i % 2 ? "/gettime" : "/?ver=2&app=2").status, 200) << "request " << i;
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0) << "request " << i;
    }
    // Every one of them is let go within the deadline and a sweep.
    for (int fd : held) {
        bool closed = false;
        // The deadlines run side by side on the server, so the 4 seconds are per socket but the
        // waits do not add up.
        readUntilClosed(fd, 4000, closed);
        EXPECT_TRUE(closed);
        ::close(fd);
    }
    EXPECT_EQ(server_.get("/healthz").status, 200);
}

TEST_F(Connections, ALargeAnswerToAClientThatReadsSlowlyArrivesWhole) {
    const std::string expected = server_.get("/?ver=2&app=2").body;
    ASSERT_GT(expected.size(), 64u * 1024) << "large enough to fill the socket buffers";
    int small = 4096;
    int fd = connectLoopback(server_.port());
    ASSERT_GE(fd, 0);
    // A small receive buffer keeps the TCP window small, so the server cannot hand over the whole
    // answer in one go and has to resume sending.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sendAll(fd,
            "GET /?ver=2&app=2 HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n"
            "Connection: close\r\n\r\n");
    // Let the server run into a full socket a few times.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A window this small makes the transfer crawl (tens of kilobytes a second): allow for it.
    bool closed = false;
    std::string data = readUntilClosed(fd, 20000, closed);
    ::close(fd);
    const size_t bodyStart = data.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos);
    // Comparing exactly the expected length shows that no bytes were lost, repeated or mixed with
    // the second answer.
    EXPECT_EQ(data.substr(bodyStart + 4, expected.size()), expected);
    // The search starts behind the large body, so the same text inside it could not pass for the
    // second answer.
    EXPECT_NE(data.find("{\"status\":\"ok\"}", bodyStart + 4 + expected.size()), std::string::npos)
        << "the pipelined request after it is answered too";
}
