#pragma once
// The HTTP surface of tinktink-server:
//   GET /gettime            {"t": seconds since the Unix epoch}
//   GET /v?app=ID           {"v": "newest version"}; unknown or missing id → 404
//   GET /?ver=2&app=ID&...  the promotion document of the application
//   GET /pages/NAME         the web pages the game opens (news, help, terms, legal, gacha)
//   GET /healthz            liveness for load balancers
//   GET /opt/native/...     the stand-in of the native text-ad endpoint (NativeAdStandin.h)
//   GET /play/NAME          the browser build, when the server was given one (WebSite.h)
// HEAD is answered like GET. Other methods never reach the router (see Exchange.h).
//
// The router only maps a request target to an answer: no sockets, no parsing of HTTP framing.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tinkserver {

struct ContentSnapshot;
class MemoryFile;
struct ServerOptions;
class WebSite;

// Request limits, in bytes. The game's longest request is the promotion query, well under 200.
inline constexpr std::size_t kMaxTargetLength = 2048;
inline constexpr std::size_t kMaxPathLength = 256;
inline constexpr std::size_t kMaxQueryLength = 1024;
inline constexpr std::size_t kMaxParamLength = 64;

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

struct Answer {
    int status = 200;
    const char* contentType = kJsonType;
    // Shared with the content snapshot for large documents, so no answer copies them.
    std::shared_ptr<const std::string> body;
    // The body once more as a file, for sendfile; null for most answers.
    std::shared_ptr<const MemoryFile> file;
    // Header fields beyond those every answer carries, each a whole line ending in "\r\n".
    std::string fields;
};

// The request's header fields that change an answer; empty when absent.
struct RequestHeaders {
    std::string_view acceptEncoding;
    std::string_view ifNoneMatch;
};

// A query split at '&' and '=', names and values percent-decoded ('+' is a space), sorted by
// name. A pair repeated exactly counts once; pairs without a name are dropped.
using QueryParams = std::vector<std::pair<std::string, std::string>>;
QueryParams parseQuery(std::string_view query);

// Percent-decoding; a '%' not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace);

class Router {
public:
    using ContentSource = std::function<std::shared_ptr<const ContentSnapshot>()>;
    Router(ContentSource content, const ServerOptions& options);

    // `target` is the request target as sent; `logged` receives the path and the names (never
    // the values) of its query parameters, for the access log.
    Answer route(std::string_view target, std::string& logged, const RequestHeaders& headers = {}) const;

    // The browser build to serve at /play/; none by default. Set before serving starts.
    void serveSite(std::shared_ptr<const WebSite> site) { site_ = std::move(site); }

private:
    Answer routeValid(std::string_view path, const QueryParams& query, const RequestHeaders& headers) const;

    ContentSource content_;
    const ServerOptions& options_;
    std::shared_ptr<const WebSite> site_;
};

// `text` cut to `limit` bytes for the access log, with anything but visible ASCII as '_', so no
// client can forge or break a log line.
std::string printable(std::string_view text, std::size_t limit);

// An error answer: {"error": message}.
Answer errorAnswer(int status, std::string_view message);

}  // namespace tinkserver
