#pragma once
// The event loops that carry the server's connections: one loop per thread (epoll through
// Boost.Asio), each owning the connections handed to it, so a connection's work never takes a
// lock and a silent or slow client costs a socket and a few kilobytes, never a thread.
//
// Deadlines, each fixed when its wait begins and never pushed back by a trickle of bytes:
//   - idle:    a connection waiting for its next request is closed after `timeout`;
//   - request: a request must arrive whole within `timeout` of its first byte (else 408, close);
//   - answer:  an answer must be taken by the client within `timeout` plus one second per
//              kMinSendRate bytes, so a phone on a slow link still gets the promotion document;
//   - closing: after an answer that ends the connection the client may send for kLingerTime
//              more, read and dropped, so the answer is not lost to a reset.
// stop() closes the listening socket and every idle connection; requests already arriving are
// answered (within their deadlines) and their connections then closed.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace tinkserver {

class Router;

inline constexpr std::size_t kMinSendRate = 8 * 1024;  // bytes per second
inline constexpr std::chrono::milliseconds kLingerTime{2000};

class HttpServer {
public:
    HttpServer(const Router& router, int threads, std::chrono::seconds timeout);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host:port (0: a free port). Returns the port, or -1 with `error` saying why.
    int listen(const std::string& host, int port, std::string& error);
    // Serves on `threads` threads until stop() and every connection has ended.
    void run();
    // Safe from any thread, any number of times, also before run().
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tinkserver
