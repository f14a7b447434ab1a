#include "server/Exchange.h"

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <cstdio>
#include <ctime>
#include <limits>
#include <new>

namespace tinkserver {
namespace {

namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

// Beast's request-line and field parser, keeping only what the server looks at. Beast checks
// the syntax and Content-Length (digits only, duplicates must agree, none with chunked);
// the rest of the rules above are ours.
class RequestParser final : public http::basic_parser<true> {
public:
    RequestParser() {
        header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes));
        // The body is never read: a request that has one is refused once its header is in, by the
        // rules below rather than by a size check. (Beast 1.74 compares against an empty limit as
        // if it were zero, so "no limit" is the largest value.)
        body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    std::string method;
    bool isGet = false;
    bool isHead = false;
    std::string target;
    int version = 0;  // 10 or 11: Beast refuses every other
    std::size_t fields = 0;
    bool sawContentLength = false;
    bool sawTransferEncoding = false;
    // Kept only up to a length no real client sends, so a client cannot make them large.
    std::string acceptEncoding;
    std::string ifNoneMatch;

private:
    void on_request_impl(http::verb verb, boost::beast::string_view methodText, boost::beast::string_view targetText,
                         int httpVersion, boost::beast::error_code&) override {
        method.assign(methodText.data(), methodText.size());
        isGet = verb == http::verb::get;
        isHead = verb == http::verb::head;
        target.assign(targetText.data(), targetText.size());
        version = httpVersion;
    }
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {}
    void on_field_impl(http::field name, boost::beast::string_view, boost::beast::string_view value,
                       boost::beast::error_code& ec) override {
        if (++fields > kMaxHeaderFields) ec = http::error::header_limit;
        sawContentLength |= name == http::field::content_length;
        sawTransferEncoding |= name == http::field::transfer_encoding;
        constexpr std::size_t kKept = 512;
        if (name == http::field::accept_encoding && value.size() <= kKept) {
            acceptEncoding.assign(value.data(), value.size());
        } else if (name == http::field::if_none_match && value.size() <= kKept) {
            ifNoneMatch.assign(value.data(), value.size());
        }
    }
    void on_header_impl(boost::beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, boost::beast::error_code&) override {}
    std::size_t on_body_impl(boost::beast::string_view, boost::beast::error_code&) override { return 0; }
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {
        return 0;
    }
    void on_finish_impl(boost::beast::error_code&) override {}
};

const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        default: return "Unknown";
    }
}

// The time stamp of the access log, formatted once per second per thread.
const char* utcStamp() {
    thread_local std::time_t formatted = -1;
    thread_local char text[32];
    std::time_t now = std::time(nullptr);
    if (now != formatted) {
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
        formatted = now;
    }
    return text;
}

std::string_view firstLine(std::string_view input) { return input.substr(0, input.find('\n')); }

}  // namespace

Exchange::Exchange(const Router& router, std::string peer) : router_(router), peer_(std::move(peer)) {}

Reply Exchange::build(const Answer& answer, bool head, bool close, bool keepAliveHeader, std::string_view method,
                      std::string_view logged, Clock::time_point started) const {
    const std::size_t bodySize = answer.body ? answer.body->size() : 0;
    Reply reply;
    reply.close = close;
    reply.head.reserve(256 + answer.fields.size());
    reply.head += "HTTP/1.1 ";
    reply.head += std::to_string(answer.status);
    reply.head += ' ';
    reply.head += reasonPhrase(answer.status);
    reply.head += "\r\nContent-Type: ";
    reply.head += answer.contentType;
    // A 304 has no body, and a Content-Length there would claim the cached copy's length.
    if (answer.status != 304) {
        reply.head += "\r\nContent-Length: ";
        reply.head += std::to_string(bodySize);
    }
    reply.head += "\r\nX-Content-Type-Options: nosniff\r\n";
    reply.head += answer.fields;
    if (close) {
        reply.head += "Connection: close\r\n";
    } else if (keepAliveHeader) {
        // An HTTP/1.0 client keeps the connection only when told so.
        reply.head += "Connection: keep-alive\r\n";
    }
    reply.head += "\r\n";
    if (!head && bodySize > 0) {
        reply.body = answer.body;
        reply.file = answer.file;
    }

    std::string duration = "-";
    if (started != Clock::time_point{}) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3fms",
                      std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        duration = text;
    }
    reply.logLine.reserve(128);
    reply.logLine += utcStamp();
    reply.logLine += ' ';
    reply.logLine += peer_;
    reply.logLine += ' ';
    reply.logLine += method.empty() ? std::string("-") : printable(method, 16);
    reply.logLine += ' ';
    reply.logLine += logged.empty() ? std::string_view("-") : logged;
    reply.logLine += ' ';
    reply.logLine += std::to_string(answer.status);
    reply.logLine += ' ';
    reply.logLine += std::to_string(bodySize);
    reply.logLine += "B ";
    reply.logLine += duration;
    reply.logLine += '\n';
    return reply;
}

Reply Exchange::refuse(int status, std::string_view message, std::string_view method, std::string_view logged) const {
    Answer answer = errorAnswer(status, message);
    if (status == 405) answer.fields = "Allow: GET, HEAD\r\n";
    return build(answer, false, true, false, method, logged, {});
}

Reply Exchange::timedOut() const { return refuse(408, "the request did not arrive in time", "", ""); }

Exchange::Outcome Exchange::next(std::string_view input, std::size_t& used, Reply& reply) {
    RequestParser parser;
    boost::beast::error_code ec;
    std::size_t consumed = 0;
    while (!ec && !parser.is_header_done() && consumed < input.size()) {
        consumed += parser.put(boost::asio::const_buffer(input.data() + consumed, input.size() - consumed), ec);
    }
    if (ec == http::error::need_more || (!ec && !parser.is_header_done())) return Outcome::NeedMore;

    // Every refusal below ends the connection, so whatever else arrived is spent with it.
    used = input.size();
    if (ec == http::error::header_limit) {
        // A request line that alone exceeds the target limit is a target problem, as nginx says too.
        if (firstLine(input).size() > kMaxTargetLength) {
            reply = refuse(414, "the request target is too long", "", "");
        } else {
            reply = refuse(431, "the request header is too large", parser.method, "");
        }
        return Outcome::Answered;
    }
    if (ec) {
        reply = refuse(400, "bad request", parser.method, "");
        return Outcome::Answered;
    }
    std::string logged = printable(parser.target.substr(0, parser.target.find('?')), 128);
    if (parser.sawContentLength && parser.sawTransferEncoding) {
        reply = refuse(400, "Content-Length and Transfer-Encoding together", parser.method, logged);
        return Outcome::Answered;
    }
    if (!parser.isGet && !parser.isHead) {
        reply = refuse(405, "only GET is served", parser.method, logged);
        return Outcome::Answered;
    }
    if (parser.sawTransferEncoding || parser.content_length().value_or(0) > 0) {
        reply = refuse(400, "a GET or HEAD request carries no body", parser.method, logged);
        return Outcome::Answered;
    }

    used = consumed;
    const Clock::time_point started = Clock::now();
    const bool keepAlive = parser.keep_alive();
    Answer answer;
    try {
        answer = router_.route(parser.target, logged, {parser.acceptEncoding, parser.ifNoneMatch});
    } catch (const std::bad_alloc&) {
        answer = errorAnswer(500, "internal error");
    }
    reply = build(answer, parser.isHead, !keepAlive, keepAlive && parser.version == 10, parser.method, logged, started);
    return Outcome::Answered;
}

}  // namespace tinkserver
