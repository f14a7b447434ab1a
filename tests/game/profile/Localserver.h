// A loopback HTTP server on a free port for one test, answering from its own thread as the
// game's server does: GET /gettime with {"t": seconds}, and pages. Tests set the answer.
#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "kivo/io/HttpClient.h"

class Localserver {
public:
    Localserver() {
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            std::lock_guard<std::mutex> lock(_mutex);
            res.status = _status;
            res.set_content(_bodies.count(req.path) ? _bodies[req.path] : _body, "application/json");
        };
        _server.Get("/gettime", answer);
        _server.Get("/news.html", answer);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Localserver() {
        // The client keeps connections alive; dropping it first lets the server stop at once
        // instead of waiting out its keep-alive time.
        kivo::HttpClient::destroyInstance();
        _server.stop();
        _thread.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(_port); }
    void answer(int status, std::string body) {
        std::lock_guard<std::mutex> lock(_mutex);
        _status = status;
        _body = std::move(body);
    }

    // The body of one path (others get the common answer).
    void page(const std::string& path, std::string body) {
        std::lock_guard<std::mutex> lock(_mutex);
        _bodies[path] = std::move(body);
    }

    std::atomic<int> hits{0};

    // A loopback address where nothing listens.
    static std::string closedbase() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        int port = ntohs(address.sin_port);
        ::close(fd);
        return "http://127.0.0.1:" + std::to_string(port);
    }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    int _status = 200;
    std::string _body = "{}";
    std::map<std::string, std::string> _bodies;
};

// Runs the HTTP client until `done` holds or 10 s have passed.
inline bool pumpuntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        kivo::HttpClient::getInstance()->poll(20);
    }
    return true;
}
