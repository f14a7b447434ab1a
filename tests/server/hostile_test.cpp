// What the server does with requests no game sends: other methods, climbing paths, oversized
// targets, slow clients, broken content, signals.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "TestServer.h"

using namespace servertest;
namespace fs = std::filesystem;

namespace {

// Polls every 50 ms until the condition holds or the time is up. The last call after the loop
// catches a condition that came true during the final sleep. The steady clock keeps the deadline
// independent of changes to the system time.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace

TEST(Hostile, OnlyGetAndHeadAreServed) {
    ContentCopy content;
    ServerProcess server({"--content", content.root().string()});
    ASSERT_TRUE(server.started()) << server.log();
    // Each request carries a complete 5-byte body, so the refusal is about the method and not
    // about a request that is still incomplete.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE"}) {
        HttpReply reply = server.raw(std::string(method) +
                                     " /gettime HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
                                     "Connection: close\r\n\r\nhello");
        EXPECT_EQ(reply.status, 405) << method;
        EXPECT_EQ(reply.header("Allow"), "GET, HEAD") << method;
    }
    // A method token no one has registered is refused like any other method.
    HttpReply unknown = server.raw("BREW /gettime HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Either refusal is accepted here; which of the two it is gets pinned down in the exchange
    // tests.
    EXPECT_TRUE(unknown.status == 400 || unknown.status == 405) << unknown.status;
    EXPECT_EQ(server.get("/healthz").status, 200) << "still serving";
}

TEST(Hostile, NoPathLeavesTheContentFolder) {
    ContentCopy content;
    // A page that is a link out of the folder, and a file beside the folder that must stay unseen.
    writeFile(content.path() / "secret.html", "<html>secret</html>");
    // The links are made before the server starts because the folder is read at start-up. Both
    // have names that would be served if they were ordinary files, so only their being links out
    // of the folder can explain the 404.
    fs::create_symlink(content.path() / "secret.html", content.root() / "pages" / "escape.html");
    fs::create_symlink("/etc/passwd", content.root() / "pages" / "passwd.html");
    ServerProcess server({"--content", content.root().string()});
    ASSERT_TRUE(server.started()) << server.log();

    // Paths with dot segments, encoded slashes, backslashes or a NUL are malformed and give 400,
    // whether written plainly or percent-encoded. Well-formed paths that name nothing served give
    // 404, and that includes files which do exist in the content folder, such as /promo/2.json.
    const struct {
        const char* target;
        int status;
    } cases[] = {
        {"/pages/escape.html", 404},
        {"/pages/passwd.html", 404},
        {"/pages/../secret.html", 400},
        {"/pages/../../../../etc/passwd", 400},
        {"/pages/%2e%2e/secret.html", 400},
        {"/pages/%2E%2E%2Fsecret.html", 400},
        {"/pages/..%2fsecret.html", 400},
        {"/pages/..%5csecret.html", 400},
        {"/pages/..\\secret.html", 400},
        {"/pages/news.html%00.png", 400},
        {"/pages/./news.html", 400},
        {"//etc/passwd", 404},
        {"/etc/passwd", 404},
        {"/pages//etc/passwd", 404},
        {"/pages/", 404},
        {"/pages", 404},
        {"/promo/2.json", 404},
        {"/promo/banner_1.png", 404},
        {"/data/mycoin_rarity.json", 404},
        {"/pages/.hidden.html", 404},
        {"/pages/news.HTML", 404},
        {"/content/pages/news.html", 404},
        {"http://evil.example/pages/news.html", 400},
        {"*", 400},
    };
    for (const auto& c : cases) {
        HttpReply reply = server.get(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        // The status alone would not show a leak. Several targets contain "secret" themselves, so
        // this also demands that an error does not echo the path it was asked for.
        EXPECT_EQ(reply.body.find("secret"), std::string::npos) << c.target;
        // "root:" stands in the password file that one of the links points to.
        EXPECT_EQ(reply.body.find("root:"), std::string::npos) << c.target;
        // A 404 names nothing that exists.
        EXPECT_EQ(reply.body.find("news.html"), std::string::npos) << c.target;
    }
    EXPECT_EQ(server.get("/pages/news.html").status, 200) << "the other pages stay up";
    // A skipped link leaves a trace in the log, so whoever maintains the content can see why the
    // page is missing.
    EXPECT_NE(server.log().find("escape.html"), std::string::npos)
        << "the refused link is reported when the folder is read";
}

TEST(Hostile, OversizedRequestsAreRefused) {
    ContentCopy content;
    ServerProcess server({"--content", content.root().string()});
    ASSERT_TRUE(server.started()) << server.log();
    // The cases fall on both sides of the length limits. A page path of 312 characters is too
    // long, while one of 212 is merely unknown and gives 404.
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {"/pages/" + std::string(300, 'a') + ".html", 414},
        {"/?ver=2&app=2&x=" + std::string(1100, 'x'), 414},
        {"/" + std::string(3000, 'a'), 414},
        {"/?ver=2&app=2&x=" + std::string(20000, 'x'), 414},
        {"/pages/" + std::string(200, 'a') + ".html", 404},
    };
    for (const auto& c : cases) {
        HttpReply reply = server.get(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target.size() << " characters";
    }
    std::string bigHeader =
        "GET /gettime HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'h') + "\r\nConnection: close\r\n\r\n";
    HttpReply reply = server.raw(bigHeader);
    // Status 0 passes beside the error statuses; what counts is that an oversized header brings no
    // success and that the server still answers the next request.
    EXPECT_TRUE(reply.status == 0 || reply.status >= 400) << reply.status;
    EXPECT_EQ(server.get("/healthz").status, 200) << "still serving";
}

TEST(Hostile, SlowClientsNeitherBlockOthersNorStayForever) {
    ContentCopy content;
    // Four threads and a timeout of one second keep the test short, and the three stalled clients
    // leave fewer idle threads than a server with one thread per client would need for comfort.
    ServerProcess server({"--content", content.root().string(), "--threads", "4", "--timeout", "1"});
    ASSERT_TRUE(server.started()) << server.log();
    // Three clients that stop half-way through a request, on a server of four event loops.
    std::vector<int> slow;
    for (int i = 0; i < 3; ++i) {
        int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        // The blank line that ends the header is missing, so the server has to keep waiting for
        // the rest.
        const char partial[] = "GET /gettime HTTP/1.1\r\nHost: x\r\n";
        // The size minus one leaves out the string's terminating zero. MSG_NOSIGNAL turns a write
        // to a closed socket into an error instead of a SIGPIPE that would end the test program.
        ASSERT_GT(::send(fd, partial, sizeof partial - 1, MSG_NOSIGNAL), 0);
        slow.push_back(fd);
    }
    // Asked while the three connections are still open and unfinished.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(server.get("/gettime").status, 200) << "request " << i;
    // The server gives up on each of them after its timeout and closes the connection.
    for (int fd : slow) {
        // A close by the peer makes the socket readable too. poll returns 1 for that and 0 when
        // the 15 seconds run out, a wide margin over the one-second timeout.
        pollfd pfd{fd, POLLIN, 0};
        ASSERT_EQ(poll(&pfd, 1, 15000), 1) << "still open";
        char buffer[512];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero bytes mean a plain close without any answer, which is accepted as well.
        if (n > 0) {
            // Some answer with an error status before closing; none is a success.
            EXPECT_NE(std::string(buffer, static_cast<size_t>(n)).find("HTTP/1.1 4"), std::string::npos);
        }
        ::close(fd);
    }
    // A client that asks and never reads cannot hold anyone up either.
    int greedy = connectLoopback(server.port());
    std::string many;
    // Two thousand pipelined requests whose answers are never read, so the replies pile up on the
    // server's side. The send does not block and may take only part of the text, which is enough
    // for this purpose.
    for (int i = 0; i < 2000; ++i) many += "GET /pages/help.html HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(greedy, many.data(), many.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(server.get("/healthz").status, 200) << "request " << i;
    ::close(greedy);
}

TEST(Hostile, ContentChangesAreServedAndBrokenOnesAreNot) {
    ContentCopy content;
    ServerProcess server({"--content", content.root().string(), "--reload-ms", "100"});
    ASSERT_TRUE(server.started()) << server.log();
    const fs::path source = content.root() / "promo" / "2.json";
    const std::string original = readFile(source);
    // Cuts the value out of the served text. The searched key with its colon and opening quote is
    // 10 characters long, and two digits are taken, so the values used for this app must have two
    // digits. A missing key gives an empty string, which no check accepts.
    auto banner = [&] {
        HttpReply reply = server.get("/?ver=2&app=2");
        size_t at = reply.body.find("\"banner\":\"");
        return at == std::string::npos ? std::string() : reply.body.substr(at + 10, 2);
    };
    ASSERT_EQ(banner(), "50");

    std::string edited = original;
    // The source has a space after the colon, unlike the served document, and the text replaced is
    // 14 characters long.
    edited.replace(edited.find("\"banner\": \"50\""), 14, "\"banner\": \"77\"");
    writeFile(source, edited);
    // The change is picked up by the periodic reload, so the result is awaited rather than
    // expected at once.
    EXPECT_TRUE(waitFor([&] { return banner() == "77"; })) << server.log();

    // A source broken mid-edit: the last good document stays.
    writeFile(source, "{ \"variables\": ");
    // Waiting for the log line first is essential: without it the banner check below could pass
    // before the broken file had even been read.
    EXPECT_TRUE(waitFor([&] { return server.log().find("reload failed") != std::string::npos; })) << server.log();
    EXPECT_EQ(banner(), "77");
    // One that parses but cannot be written back whole is refused the same way.
    writeFile(source, "{\"n\": 999999999999999999994e291, " + edited.substr(edited.find("\n{") + 2));
    // The source is rebuilt with one extra member in front; everything up to and including its
    // first "{" at the start of a line is cut and replaced. The number exceeds the largest double,
    // about 1.8e308.
    EXPECT_TRUE(waitFor([&] { return server.log().find("cannot be written") != std::string::npos; })) << server.log();
    EXPECT_EQ(banner(), "77");

    // Written before the good source is restored. Once the banner is back at "50", the reload that
    // brought it also found this file, so the check for app 5 needs no waiting of its own.
    writeFile(content.root() / "promo" / "5.json", R"({"variables": {"banner": "12"}})");
    writeFile(source, original);
    EXPECT_TRUE(waitFor([&] { return banner() == "50"; })) << server.log();
    EXPECT_NE(server.get("/?ver=2&app=5").body.find("\"12\""), std::string::npos);

    // Pages come and go with the folder too.
    writeFile(content.root() / "pages" / "event.html", "<html/>");
    EXPECT_TRUE(waitFor([&] { return server.get("/pages/event.html").status == 200; }));
    fs::remove(content.root() / "pages" / "event.html");
    // Removal is awaited in the same way: the page must turn into a 404 without a restart.
    EXPECT_TRUE(waitFor([&] { return server.get("/pages/event.html").status == 404; }));
}

TEST(Hostile, StartUpRefusesWhatItCannotServe) {
    ContentCopy broken;
    // Names a picture file that the folder does not have.
    writeFile(broken.root() / "promo" / "2.json", "{\"images\": {\"a\": {\"file\": \"none.png\"}}}");
    ContentCopy unwritable;
    writeFile(unwritable.root() / "promo" / "default.json",
              "{\"screens\": {\"s\": {\"h\": 999999999999999999994e291}}}");
    ContentCopy noTable;
    fs::remove(noTable.root() / "data" / "mycoin_rarity.json");
    TempDir config;
    // A version with a single part could not pass the game's check, which needs at least two.
    writeFile(config.path() / "bad.json", "{\"versions\": {\"2\": \"1\"}}");

    // Content that cannot be served and addresses that cannot be listened on end with status 1,
    // mistakes in options or configuration with 2. Port 0 lets the system choose a free port, so a
    // content case cannot fail over a port that happens to be taken.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* errorHas;
    } cases[] = {
        {{"--content", broken.root().string(), "--port", "0"}, 1, "none.png"},
        {{"--content", unwritable.root().string(), "--port", "0"}, 1, "cannot be written"},
        {{"--content", noTable.root().string(), "--port", "0"}, 1, "mycoin_rarity.json"},
        {{"--content", "/nonexistent/folder", "--port", "0"}, 1, "does not exist"},
        {{"--config", (config.path() / "bad.json").string()}, 2, "two or more"},
        {{"--config", (config.path() / "missing.json").string()}, 2, "cannot read"},
        {{"--port", "http"}, 2, "--port"},
        {{"--bogus"}, 2, "unknown option: --bogus"},
        // The game would compare "1.1" with its "1.0.0" and lock every player out.
        {{"--app-version", "2=1.1"}, 2, "as many parts as the game's own"},
        {{"--host", "256.1.1.1", "--port", "0"}, 1, "cannot listen"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(runToExit(c.args, out, err), c.status) << c.args[1] << " " << err;
        EXPECT_NE(err.find(c.errorHas), std::string::npos) << c.args[1] << " → " << err;
        EXPECT_EQ(out.find("listening on"), std::string::npos) << c.args[1];
    }
    std::string out, err;
    // Help is a success, and its text goes to the standard output, not to the error output.
    EXPECT_EQ(runToExit({"--help"}, out, err), 0);
    EXPECT_NE(out.find("--content"), std::string::npos);
}

TEST(Hostile, APortInUseIsReported) {
    ContentCopy content;
    // Both servers use the same folder, and the first one serves it without trouble, so the port
    // is the only thing left for the second to fail on.
    ServerProcess first({"--content", content.root().string()});
    ASSERT_TRUE(first.started());
    std::string out, err;
    EXPECT_EQ(
        runToExit({"--content", content.root().string(), "--host", "127.0.0.1", "--port", std::to_string(first.port())},
                  out, err),
        1);
    EXPECT_NE(err.find("cannot listen"), std::string::npos) << err;
}

TEST(Lifecycle, StopsCleanlyOnSigtermAndSigint) {
    // Each signal gets its own server, since the first one has ended its process.
    for (int signal : {SIGTERM, SIGINT}) {
        ContentCopy content;
        ServerProcess server({"--content", content.root().string(), "--timeout", "1"});
        ASSERT_TRUE(server.started()) << server.log();
        // An idle keep-alive connection holds the shutdown up for one timeout at most.
        int idle = connectLoopback(server.port());
        // Shows that the server is up and answering with the idle connection in place, before it
        // is told to stop.
        EXPECT_EQ(server.get("/gettime").status, 200);
        // An exit status of 0 together with the "stopped" line in the log means that the process
        // ended in its own time and was not killed by the signal.
        EXPECT_EQ(server.stop(signal), 0) << server.log();
        EXPECT_NE(server.log().find("stopped"), std::string::npos);
        ::close(idle);
    }
}

TEST(Lifecycle, ARequestUnderWayWhenSigtermArrivesIsStillAnswered) {
    ContentCopy content;
    ServerProcess server({"--content", content.root().string()});
    ASSERT_TRUE(server.started()) << server.log();
    int fd = connectLoopback(server.port());
    ASSERT_GE(fd, 0);
    // Request line and Host only; the header stays open until the rest is sent below.
    const std::string first = "GET /v?app=2 HTTP/1.1\r\nHost: x\r\n";
    ASSERT_GT(::send(fd, first.data(), first.size(), MSG_NOSIGNAL), 0);
    // Let the server start reading before it is told to stop.
    ASSERT_TRUE(waitFor([&] { return server.get("/healthz").status == 200; }));
    // Stopping runs on its own thread so that this one is free to finish the request while the
    // server shuts down.
    std::thread stopper([&] { server.stop(SIGTERM); });
    // Gives the signal time to arrive first. Without the pause the rest could get there before it,
    // and the test would show only an ordinary request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string rest = "Connection: close\r\n\r\n";
    ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[1024];
    pollfd pfd{fd, POLLIN, 0};
    // An answer may arrive in pieces, so reading goes on until the server closes the connection.
    // Five seconds of silence end the loop too, and the checks below then judge what has arrived.
    while (poll(&pfd, 1, 5000) == 1) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // The thread uses `server` by reference and must be finished before the test calls stop()
    // again or leaves the scope.
    stopper.join();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("{\"v\":\"" TINKTINK_GAME_VERSION "\"}"), std::string::npos) << reply;
    // A second stop() yields the exit status that the thread did not keep.
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

TEST(Lifecycle, OneAccessLogLinePerRequestWithoutQueryValues) {
    ContentCopy content;
    ServerProcess server({"--content", content.root().string()});
    ASSERT_TRUE(server.started()) << server.log();
    // The two made-up values, the token and the version 9.8.7, are distinctive enough to be
    // searched for in the whole log.
    const std::vector<std::string> targets = {"/gettime", "/v?app=2&token=s3cr3t-value",
                                              "/?ver=2&app=2&appver=9.8.7&scale=2&screenh=1136", "/nothing",
                                              "/pages/help.html"};
    for (const auto& target : targets) server.get(target);
    server.raw("POST /v HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The server is stopped before its log is read, so no line can still be on its way.
    server.stop(SIGTERM);
    std::string log = server.log();
    // The log keeps the parameter names in alphabetical order and drops the values:
    // "/?ver=2&app=2&appver=9.8.7&scale=2&screenh=1136" becomes "/?app&appver&scale&screenh&ver".
    // The spaces around each text tie the path to its method and status.
    const struct {
        const char* line;
    } expected[] = {
        {" GET /gettime 200 "}, {" GET /v?app&token 200 "},     {" GET /?app&appver&scale&screenh&ver 200 "},
        {" GET /nothing 404 "}, {" GET /pages/help.html 200 "}, {" POST /v 405 "}};
    for (const auto& e : expected) {
        size_t at = log.find(e.line);
        EXPECT_NE(at, std::string::npos) << e.line << "\n" << log;
        // Searching again from one character further finds a second entry if there is one.
        EXPECT_EQ(log.find(e.line, at + 1), std::string::npos) << "logged twice: " << e.line;
    }
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
    EXPECT_EQ(log.find("9.8.7"), std::string::npos) << log;
}

TEST(Lifecycle, VersionsAndPublicAddressComeFromTheConfiguration) {
    ContentCopy content;
    TempDir config;
    // App 7 is set twice, here to 3.0 and on the command line to 3.1, while app 2 is set only
    // here. That shows both which source wins and that an option for one app leaves the others as
    // configured.
    writeFile(config.path() / "server.json",
              R"({"versions": {"2": "1.1.0", "7": "3.0"}, "public_url": "https://games.example"})");
    ServerProcess server({"--config", (config.path() / "server.json").string(), "--content", content.root().string(),
                          "--app-version", "7=3.1"});
    ASSERT_TRUE(server.started()) << server.log();
    EXPECT_EQ(server.get("/v?app=2").body, R"({"v":"1.1.0"})");
    EXPECT_EQ(server.get("/v?app=7").body, R"({"v":"3.1"})");
    std::string doc = server.get("/?ver=2&app=2").body;
    // With a public address configured, links carry it instead of the local address, and no
    // "${base}" placeholder may be left over.
    EXPECT_NE(doc.find("https://games.example/pages/news.html"), std::string::npos);
    EXPECT_EQ(doc.find("${base}"), std::string::npos);
}
