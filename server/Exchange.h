#pragma once
// One connection's HTTP/1.1 conversation without the socket: bytes in, answers out, in order.
// The event loop (HttpServer) only moves bytes and enforces deadlines; everything that decides
// what a request means or whether it is acceptable happens here, so it can be tested and fuzzed
// byte for byte.
//
// Rules, in the order they are applied:
//   - the header block (request line and fields) is at most kMaxHeaderBytes, with at most
//     kMaxHeaderFields fields: 414 when the request line alone is too long, else 431; close;
//   - a request that does not parse (bad method token, line endings, field syntax, a version
//     other than HTTP/1.0 and 1.1, a junk, negative or conflicting Content-Length): 400, close;
//   - Content-Length together with Transfer-Encoding: 400, close (no guessing which one frames);
//   - a method other than GET and HEAD: 405 with Allow, close (its body is never read);
//   - GET or HEAD with a body (Content-Length above 0, or any Transfer-Encoding): 400, close,
//     so a body can never be taken for a second request;
//   - otherwise the router answers; the connection stays open unless the client asked to close
//     (HTTP/1.0 without keep-alive, or "Connection: close").

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "server/ContentStore.h"
#include "server/Routes.h"

namespace tinkserver {

inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;

struct Reply {
    // Status line and header fields, ending with the empty line.
    std::string head;
    // What follows the head; null for HEAD and for empty bodies. When `file` is set it holds the
    // same bytes, and the connection may send those instead.
    std::shared_ptr<const std::string> body;
    std::shared_ptr<const MemoryFile> file;
    // The connection ends once this reply is sent.
    bool close = false;
    // One access-log line, "\n"-terminated, written once the reply has gone out.
    std::string logLine;

    std::size_t size() const { return head.size() + (body ? body->size() : 0); }
};

class Exchange {
public:
    Exchange(const Router& router, std::string peer);

    enum class Outcome {
        NeedMore,  // no complete request at the front of the input yet
        Answered,  // `reply` holds the answer to the request that took the first `used` bytes
    };
    // Reads the request at the front of `input`. Call again with the rest for pipelined ones.
    Outcome next(std::string_view input, std::size_t& used, Reply& reply);

    // The answer for a request that did not arrive whole before its deadline.
    Reply timedOut() const;

private:
    Reply refuse(int status, std::string_view message, std::string_view method, std::string_view logged) const;
    Reply build(const Answer& answer, bool head, bool close, bool keepAliveHeader, std::string_view method,
                std::string_view logged, std::chrono::steady_clock::time_point started) const;

    const Router& router_;
    std::string peer_;
};

}  // namespace tinkserver
