// The browser build at /play/: the right types, gzip only for clients that take it and only
// where it pays, ETags that turn a repeat visit into a 304, and nothing outside the build's folder.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/ContentStore.h"
#include "server/Exchange.h"
#include "server/Options.h"
#include "server/WebSite.h"

using namespace tinkserver;

namespace {

// Inflates the whole string in a single call into a 1 MiB buffer. Input that isn't gzip, is cut
// short or unpacks to more than the buffer holds doesn't reach Z_STREAM_END and returns the marker
// text, so the caller's comparison fails with a readable value.
std::string gunzip(const std::string& packed) {
    z_stream stream{};
    // 15 is the largest window; adding 16 makes zlib accept only the gzip wrapper, so a body in
    // zlib or raw deflate form would fail here.
    inflateInit2(&stream, 15 + 16);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : "<not gzip>";
}

// Finds the name as written, case included, and returns the text up to the line's end. A missing
// field gives "", which lets the tests check absence with the same call.
std::string field(const Answer& answer, const std::string& name) {
    const std::string prefix = name + ": ";
    size_t at = answer.fields.find(prefix);
    if (at == std::string::npos) return "";
    at += prefix.size();
    return answer.fields.substr(at, answer.fields.find("\r\n", at) - at);
}

class WebSiteTest : public ::testing::Test {
protected:
    WebSiteTest() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string. Each test gets its own folder and may change files without affecting another
        // test.
        std::string pattern = (std::filesystem::temp_directory_path() / "tinktink-site-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        // The long runs of one character make these files shrink well under gzip; the short
        // picture below is the case expected to stay unpacked.
        write("index.html", "<!doctype html>" + std::string(4000, ' ') + "<canvas></canvas>");
        write("tinktink.js", std::string(8000, 'a'));
        // The explicit length 4 is needed because the literal starts with a zero byte; without it
        // the string would be empty.
        write("tinktink.wasm", std::string("\0asm", 4) + std::string(8000, '\0'));
        write("res-1x.data", std::string(8000, 'd'));
        write("picture.png", "\x89PNG not compressible");
        // This file and sub/inner.js really exist, so a 404 for them shows they are withheld, not
        // merely absent.
        write(".hidden.js", "secret");
        std::filesystem::create_directory(folder_ / "sub");
        write("sub/inner.js", "inner");
    }
    ~WebSiteTest() override { std::filesystem::remove_all(folder_); }

    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a following load() reads them.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    // A failed load is reported here with its reason but doesn't stop the test, so callers assert
    // the pointer before using it.
    std::shared_ptr<const WebSite> load() {
        std::string error;
        auto site = WebSite::load(folder_, error);
        EXPECT_TRUE(site) << error;
        return site;
    }

    std::filesystem::path folder_;
};

}  // namespace

TEST_F(WebSiteTest, EachFileWithItsTypeAndGzipOnlyWhereItPaysAndIsAccepted) {
    auto site = load();
    ASSERT_TRUE(site);
    struct Case {
        const char* name;
        const char* type;
        // Whether a client that accepts gzip should get a packed body.
        bool packs;
    };
    const Case cases[] = {
        {"", "text/html; charset=utf-8", true},
        {"index.html", "text/html; charset=utf-8", true},
        {"tinktink.js", "text/javascript; charset=utf-8", true},
        {"tinktink.wasm", "application/wasm", true},
        {"res-1x.data", "application/octet-stream", true},
        {"picture.png", "image/png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer plain = site->answer(c.name, {});
        ASSERT_EQ(plain.status, 200);
        EXPECT_STREQ(plain.contentType, c.type);
        EXPECT_EQ(field(plain, "Content-Encoding"), "");
        // Expected even on the plain answer, and for the picture, so that a shared cache keeps
        // answers apart by the request's Accept-Encoding.
        EXPECT_EQ(field(plain, "Vary"), "Accept-Encoding");
        EXPECT_EQ(field(plain, "Cache-Control"), "no-cache");
        Answer packed = site->answer(c.name, {"deflate, gzip;q=0.8, br", {}});
        EXPECT_EQ(field(packed, "Content-Encoding"), c.packs ? "gzip" : "");
        EXPECT_EQ(c.packs ? gunzip(*packed.body) : *packed.body, *plain.body);
        // Another representation, another tag: a cache must never answer one with the other.
        EXPECT_EQ(field(packed, "ETag") != field(plain, "ETag"), c.packs);
        // A quality of 0 is a refusal, so finding the word gzip in the header isn't enough.
        Answer refused = site->answer(c.name, {"gzip;q=0, identity", {}});
        EXPECT_EQ(field(refused, "Content-Encoding"), "");
    }
}

TEST_F(WebSiteTest, AMatchingETagGets304WithoutBodyAndAChangedBuildGetsTheNewFile) {
    auto site = load();
    ASSERT_TRUE(site);
    Answer first = site->answer("tinktink.js", {"gzip", {}});
    const std::string tag = field(first, "ETag");
    ASSERT_FALSE(tag.empty());
    Answer again = site->answer("tinktink.js", {"gzip", tag});
    EXPECT_EQ(again.status, 304);
    EXPECT_FALSE(again.body);
    EXPECT_EQ(field(again, "ETag"), tag);
    // The uncompressed copy is another representation: its client gets the body.
    EXPECT_EQ(site->answer("tinktink.js", {{}, tag}).status, 200);
    // The header may list several tags, and the W/ prefix is ignored in the comparison; the match
    // here is the second entry.
    EXPECT_EQ(site->answer("tinktink.js", {"gzip", "\"x\", W/" + tag}).status, 304);

    // The new content has the same length, 8000 bytes, so a tag built from the size alone would
    // wrongly still match.
    write("tinktink.js", std::string(8000, 'b'));
    auto rebuilt = load();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->answer("tinktink.js", {"gzip", tag}).status, 200);
}

TEST_F(WebSiteTest, OnlyTheFolderItselfIsServed) {
    auto site = load();
    ASSERT_TRUE(site);
    // In turn: a hidden file, a file in a subfolder, the subfolder itself, a climb to the parent,
    // an absent name, and a real name with a trailing slash.
    for (const char* name : {".hidden.js", "sub/inner.js", "sub", "../index.html", "missing.js", "index.html/"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(site->answer(name, {}).status, 404);
    }
}

TEST_F(WebSiteTest, AFolderWithoutThePageIsRefusedWithAReason) {
    std::filesystem::remove(folder_ / "index.html");
    std::string error;
    EXPECT_FALSE(WebSite::load(folder_, error));
    EXPECT_NE(error.find("index.html"), std::string::npos);
    EXPECT_FALSE(WebSite::load(folder_ / "nowhere", error));
    EXPECT_FALSE(error.empty());
}

TEST(WebSiteHeaders, AcceptEncodingAndIfNoneMatchAsClientsSendThem) {
    struct Accept {
        const char* header;
        bool gzip;
    };
    // Names match whole and in either case: x-gzip counts as gzip, gzipx doesn't. An explicit gzip
    // entry outweighs the wildcard, so "*, gzip;q=0" refuses although * alone accepts.
    for (const Accept& c :
         {Accept{"gzip, deflate, br", true}, Accept{"GZIP", true}, Accept{"br;q=1.0, gzip;q=0.5", true},
          Accept{"gzip;q=0", false}, Accept{"gzip; q=0.000", false}, Accept{"*", true}, Accept{"*;q=0", false},
          Accept{"identity", false}, Accept{"", false}, Accept{"x-gzip", true}, Accept{"gzipx", false},
          Accept{"*, gzip;q=0", false}}) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(acceptsGzip(c.header), c.gzip);
    }
    EXPECT_TRUE(matchesEtag("\"a\"", "\"a\""));
    EXPECT_TRUE(matchesEtag(" \"b\" , \"a\"", "\"a\""));
    EXPECT_TRUE(matchesEtag("W/\"a\"", "\"a\""));
    EXPECT_TRUE(matchesEtag("*", "\"a\""));
    // Tags are compared whole, quotes included, so a shared beginning is no match.
    EXPECT_FALSE(matchesEtag("\"ab\"", "\"a\""));
    EXPECT_FALSE(matchesEtag("", "\"a\""));
}

// Through the connection's protocol: the headers reach the site, a 304 carries no length, and
// the folder's address without its slash is sent to the one the page's relative names need.
TEST_F(WebSiteTest, ServedAtPlayThroughTheExchange) {
    auto snapshot = std::make_shared<const ContentSnapshot>();
    ServerOptions options;
    Router router([snapshot] { return snapshot; }, options);
    // Each request gets a new Exchange, so no connection state carries over, while the router is
    // shared and keeps the site once it is set.
    auto ask = [&router](const std::string& request) {
        Exchange exchange(router, "127.0.0.1");
        std::size_t used = 0;
        Reply reply;
        EXPECT_EQ(exchange.next(request, used, reply), Exchange::Outcome::Answered);
        return reply;
    };
    // Must run before serveSite: without a site, the same address answers 404.
    EXPECT_NE(ask("GET /play/ HTTP/1.1\r\nHost: x\r\n\r\n").head.find(" 404 "), std::string::npos);

    router.serveSite(load());
    Reply page = ask("GET /play/ HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n");
    EXPECT_NE(page.head.find("HTTP/1.1 200 "), std::string::npos);
    EXPECT_NE(page.head.find("Content-Encoding: gzip\r\n"), std::string::npos);
    const size_t at = page.head.find("ETag: ");
    ASSERT_NE(at, std::string::npos);
    // 6 is the length of "ETag: "; the tag keeps its quotes, as If-None-Match needs them.
    const std::string tag = page.head.substr(at + 6, page.head.find("\r\n", at) - at - 6);

    // The tag came from /play/ and is sent for /play/index.html: both names give the same page, so
    // it must match.
    Reply cached =
        ask("GET /play/index.html HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\nIf-None-Match: " + tag + "\r\n\r\n");
    EXPECT_NE(cached.head.find("HTTP/1.1 304 Not Modified\r\n"), std::string::npos);
    EXPECT_EQ(cached.head.find("Content-Length"), std::string::npos);
    EXPECT_FALSE(cached.body);

    Reply moved = ask("GET /play HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(moved.head.find("HTTP/1.1 301 "), std::string::npos);
    EXPECT_NE(moved.head.find("Location: /play/\r\n"), std::string::npos);
    // %2e%2e is an encoded "..". The check accepts any status from 400 to 409, since only the
    // refusal matters here.
    EXPECT_NE(ask("GET /play/%2e%2e/x HTTP/1.1\r\nHost: x\r\n\r\n").head.find(" 40"), std::string::npos);
}
