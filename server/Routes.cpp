/*
 * Maps a request target to an answer. The target is split at the question mark, held to length
 * limits, decoded and checked, and only then compared with the known paths. A text for the log is
 * set before any answer is returned, refusals included. Answers made from content point into a
 * snapshot that they keep alive, while small JSON replies own their text. Parameters are kept
 * sorted from parsing onwards, and the lookup depends on that order.
 */
#include "server/Routes.h"

#include <algorithm>
#include <chrono>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "server/ContentStore.h"
#include "server/NativeAdStandin.h"
#include "server/Options.h"
#include "server/WebSite.h"

namespace tinkserver {
namespace {

// The writer escapes the values, so a message or version may hold quotes. Lengths are passed
// along, so the views need no closing null.
std::string jsonObject(std::initializer_list<std::pair<const char*, std::string_view>> strings) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : strings) {
        writer.Key(key);
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// `fields` holds complete header lines, each ending in "\r\n", as the callers write them.
Answer jsonAnswer(int status, std::string body, std::string fields = {}) {
    Answer answer;
    answer.status = status;
    answer.body = std::make_shared<const std::string>(std::move(body));
    answer.fields = std::move(fields);
    return answer;
}

// Only the haystack is lowered, so the needle must be given in lower case: "%2f" finds "%2F", but
// a needle of "%2F" would find nothing. Only ASCII letters are folded, whatever the locale.
bool containsNoCase(std::string_view haystack, std::string_view needle) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return lower(a) == b; }) != haystack.end();
}

// Rejects paths that try to climb or smuggle separators. Lookups only ever hit the in-memory
// snapshot, so this is a second fence that also keeps such probes out of the 404 noise.
const char* pathProblem(std::string_view rawPath, std::string_view decodedPath) {
    if (rawPath.empty() || rawPath.front() != '/') return "the path must start with /";
    // This has to look at the raw path, because after decoding an encoded slash can't be told from
    // a real one.
    if (containsNoCase(rawPath, "%2f") || containsNoCase(rawPath, "%5c")) {
        return "encoded slashes are not allowed";
    }
    if (decodedPath.find('\\') != std::string_view::npos || decodedPath.find('\0') != std::string_view::npos ||
        containsNoCase(rawPath, "%00")) {
        return "the path holds a forbidden character";
    }
    // Starts behind the leading slash and tests one segment at a time, so "/a/../b" is refused at
    // its second segment while "/a..b" passes. Using the decoded path also catches dots written as
    // "%2e".
    size_t start = 1;
    while (start <= decodedPath.size()) {
        size_t slash = decodedPath.find('/', start);
        std::string_view segment = decodedPath.substr(start, slash - start);
        if (segment == "." || segment == "..") return "dot segments are not allowed";
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return nullptr;
}

// One query parameter given at most once, within the length limit. Returns an error message
// when it is repeated or too long; `value` is null when it is absent.
const char* singleParam(const QueryParams& query, std::string_view key, const std::string*& value) {
    // The binary search works only on a list sorted by key, as parseQuery returns it. The
    // comparison ignores values, so the range holds every entry of that key.
    auto range = std::equal_range(query.begin(), query.end(), std::pair<std::string, std::string>(key, ""),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    value = nullptr;
    if (range.first == range.second) return nullptr;
    // Exact repeats were already merged by parseQuery, so "app=2&app=2" passes, while
    // "app=2&app=3" is refused.
    if (std::next(range.first) != range.second) return "is given more than once";
    if (range.first->second.size() > kMaxParamLength) return "is too long";
    // Points into `query`, which must outlive the use of `value`.
    value = &range.first->second;
    return nullptr;
}

// The path, then the parameter names: values may one day carry identifiers that do not belong
// in a log.
std::string loggedTarget(std::string_view rawPath, const QueryParams& query) {
    // "/v?app=2" is logged as "/v?app". The names appear in sorted order, not as they were sent.
    std::string out = printable(rawPath, 128);
    for (size_t i = 0; i < query.size(); ++i) {
        out += i == 0 ? "?" : "&";
        out += printable(query[i].first, 32);
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Spaces, control bytes and everything beyond ASCII become '_', so a request cannot break its log
// line or add another. The limit counts bytes of the input, and the dots come on top of it.
std::string printable(std::string_view text, size_t limit) {
    std::string out;
    for (char c : text.substr(0, limit)) out += (c >= 0x21 && c < 0x7f) ? c : '_';
    if (text.size() > limit) out += "...";
    return out;
}

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A '%' without two hex digits
// behind it is kept as it stands, as in "100%", rather than treated as an error.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// Splits at '&' and '=' before decoding, so an encoded "%26" stays part of its value. "a=1&&b"
// gives a with "1" and b with an empty value; pairs with an empty name are dropped.
QueryParams parseQuery(std::string_view query) {
    QueryParams params;
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string_view pair = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
        size_t eq = pair.find('=');
        std::string key = percentDecode(pair.substr(0, eq), true);
        if (!key.empty()) {
            params.emplace_back(std::move(key), eq == std::string_view::npos
                                                    ? std::string()
                                                    : percentDecode(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    // Sorting brings equal pairs together, which unique needs to merge them, and gives singleParam
    // the order it searches by.
    std::sort(params.begin(), params.end());
    params.erase(std::unique(params.begin(), params.end()), params.end());
    return params;
}

Answer errorAnswer(int status, std::string_view message) {
    return jsonAnswer(status, jsonObject({{"error", message}}));
}

Router::Router(ContentSource content, const ServerOptions& options) : content_(std::move(content)), options_(options) {}

// `logged` is filled on every way out, so a refused request can be logged too.
Answer Router::route(std::string_view target, std::string& logged, const RequestHeaders& headers) const {
    size_t question = target.find('?');
    std::string_view rawPath = target.substr(0, question);
    std::string_view rawQuery = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
    // An overlong target is refused before its query is parsed, which bounds the work spent on it.
    // Its log text therefore shows only the path.
    if (target.size() > kMaxTargetLength) {
        logged = printable(rawPath, 128);
        return errorAnswer(414, "the request target is too long");
    }
    QueryParams query = parseQuery(rawQuery);
    logged = loggedTarget(rawPath, query);
    if (rawPath.size() > kMaxPathLength || rawQuery.size() > kMaxQueryLength) {
        return errorAnswer(414, "the path or query is too long");
    }
    // A plus sign in the path stays a plus; it stands for a space only in the query.
    const std::string path = percentDecode(rawPath, false);
    if (const char* problem = pathProblem(rawPath, path)) return errorAnswer(400, problem);
    return routeValid(path, query, headers);
}

// Expects a path already decoded and checked, and a query from parseQuery. Fixed paths must match
// exactly, so "/v/" is not "/v".
Answer Router::routeValid(std::string_view path, const QueryParams& query, const RequestHeaders& headers) const {
    if (path == "/healthz") {
        return jsonAnswer(200, R"({"status":"ok"})", "Cache-Control: no-store\r\n");
    }

    if (path == "/gettime") {
        long long seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        return jsonAnswer(200, "{\"t\":" + std::to_string(seconds) + "}", "Cache-Control: no-store\r\n");
    }

    if (path == "/v") {
        const std::string* app = nullptr;
        if (const char* problem = singleParam(query, "app", app)) {
            return errorAnswer(400, std::string("parameter app ") + problem);
        }
        // A missing or unknown application gives 404, while a malformed, overlong or repeated id
        // gives 400.
        if (!app) return errorAnswer(404, "no application id given");
        int id = parseAppId(*app);
        if (id < 0) return errorAnswer(400, "the application id must be a decimal number");
        auto version = options_.versions.find(id);
        if (version == options_.versions.end()) return errorAnswer(404, "unknown application");
        return jsonAnswer(200, jsonObject({{"v", version->second}}), "Cache-Control: no-cache\r\n");
    }

    if (path == "/") {
        // appver, scale and screenh are part of the game's request but do not change the document;
        // they are still held to the same limits.
        const std::string *ver = nullptr, *app = nullptr, *unused = nullptr;
        // Three names share one slot because their values are never read; only the checks in
        // singleParam matter for them.
        const std::pair<const char*, const std::string**> params[] = {
            {"ver", &ver}, {"app", &app}, {"appver", &unused}, {"scale", &unused}, {"screenh", &unused}};
        for (const auto& [key, slot] : params) {
            if (const char* problem = singleParam(query, key, *slot)) {
                return errorAnswer(400, std::string("parameter ") + key + " " + problem);
            }
        }
        if (!ver) return errorAnswer(400, "parameter ver is missing");
        // Compared as text, so "02" is refused here although parseAppId would take it as an id.
        if (*ver != "2") return errorAnswer(400, "only document format ver=2 is served");
        if (!app) return errorAnswer(400, "parameter app is missing");
        int id = parseAppId(*app);
        if (id < 0) return errorAnswer(400, "the application id must be a decimal number");
        auto snapshot = content_();
        auto doc = snapshot->promotion.find(id);
        // An application without a document of its own gets the fallback, not a 404 as under "/v".
        const Document& body = doc != snapshot->promotion.end() ? doc->second : snapshot->fallbackPromotion;
        Answer answer;
        // The pointer shares ownership of the whole snapshot but points at the text inside it.
        // Nothing is copied, and the bytes stay valid for as long as the answer holds them.
        answer.body = std::shared_ptr<const std::string>(snapshot, &body.text);
        answer.file = body.file;
        answer.fields = "Cache-Control: no-cache\r\n";
        return answer;
    }

    if (path == kNativeAdPath || path == kNativeImpressionPath) {
        const std::string* frameid = nullptr;
        if (const char* problem = singleParam(query, "frameid", frameid)) {
            return errorAnswer(400, std::string("parameter frameid ") + problem);
        }
        // A missing frame id is no error here; the reply then says that there is no advert.
        std::string body = path == kNativeAdPath ? nativeAdReply(frameid, options_.publicUrl) : "{}";
        return jsonAnswer(200, std::move(body), "Cache-Control: no-store\r\n");
    }

    constexpr std::string_view kPages = "/pages/";
    if (path.substr(0, kPages.size()) == kPages) {
        const std::string name(path.substr(kPages.size()));
        auto snapshot = content_();
        // A name that may not be served is never looked up and ends in the same 404 as an unknown
        // page.
        auto page = isServablePageName(name) ? snapshot->pages.find(name) : snapshot->pages.end();
        if (page == snapshot->pages.end()) return errorAnswer(404, "not found");
        Answer answer;
        // Both point into the snapshot, which the body keeps alive.
        answer.contentType = page->second.contentType.c_str();
        answer.body = std::shared_ptr<const std::string>(snapshot, &page->second.body);
        // The policy lets pages use style sheets and pictures from this server, and pictures
        // embedded as data. Everything else falls under 'none', so a page that needs a script
        // would not work until this line is changed.
        answer.fields =
            "Cache-Control: no-cache\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "Content-Security-Policy: default-src 'none'; style-src 'self'; img-src 'self' data:; "
            "base-uri 'none'; form-action 'none'\r\n";
        return answer;
    }

    constexpr std::string_view kPlay = "/play/";
    if (path == kPlay.substr(0, kPlay.size() - 1)) {
        // The page loads its files by relative names, which need the folder's slash.
        Answer answer = errorAnswer(301, "the game is at /play/");
        answer.fields = "Location: /play/\r\n";
        return answer;
    }
    if (path.substr(0, kPlay.size()) == kPlay) {
        // The site is optional, so it must be tested before use.
        if (!site_) return errorAnswer(404, "this server serves no browser build (start it with --web)");
        // Hands on only the part behind "/play/", which is empty for the folder itself.
        return site_->answer(path.substr(kPlay.size()), headers);
    }

    return errorAnswer(404, "not found");
}

}  // namespace tinkserver
