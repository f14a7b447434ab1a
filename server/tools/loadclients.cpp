// tinktink-loadclients: holds many idle, slow and keep-alive connections to a server on this
// machine and meanwhile measures how fast ordinary requests are answered. Run by hand (see
// server/loadtest), never by the test suite: it takes as long as --seconds says.
//
//   idle        connect and send nothing; reconnect whenever the server lets go
//   slow        send one byte of a never-ending request header every --slow-interval seconds
//   keep-alive  one GET /gettime per --keepalive-interval on a connection kept open
//   probe       a fresh connection with one GET every 20 ms, like a game starting up
//
// One thread, epoll, non-blocking sockets. Only loopback or the address given is contacted.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::string host = "127.0.0.1";
    int port = 0;
    int idle = 10000;
    int slow = 1000;
    int keepAlive = 1000;
    double seconds = 30;
    double slowInterval = 2;
    double keepAliveInterval = 1;
    std::string path = "/gettime";
};

// The order matters: the value indexes Stats::reconnects, and report reads slots 0, 1 and 2 by
// number.
enum class Kind { Idle, Slow, KeepAlive, Probe };

struct Conn {
    Kind kind;
    int fd = -1;
    bool connected = false;
    Clock::time_point nextAction;  // slow: next byte; keep-alive: next request
    Clock::time_point started;     // of the request in flight
    bool inFlight = false;
    std::size_t sentBytes = 0;
    std::string received;
};

struct Stats {
    std::vector<double> probeMs;
    std::vector<double> keepAliveMs;
    long probeFailures = 0;
    long keepAliveFailures = 0;
    long reconnects[4] = {0, 0, 0, 0};
};

// One epoll loop. The holders (idle and slow) and the measurers (keep-alive and probes) each get
// their own, on their own thread, so that the holders' reconnect bursts never delay the clock
// of a measured request.
class Load {
public:
    Load(const Settings& s, bool measurer) : s_(s), measurer_(measurer), epoll_(epoll_create1(0)) {
        addr_.sin_family = AF_INET;
        addr_.sin_port = htons(static_cast<uint16_t>(s.port));
        inet_pton(AF_INET, s.host.c_str(), &addr_.sin_addr);
        slowHeader_ = "GET " + s.path + " HTTP/1.1\r\nHost: " + s.host + "\r\nX-Slow: " + std::string(1 << 16, 'z');
        request_ = "GET " + s.path + " HTTP/1.1\r\nHost: " + s.host + "\r\n\r\n";
        probeRequest_ = "GET " + s.path + " HTTP/1.1\r\nHost: " + s.host + "\r\nConnection: close\r\n\r\n";
    }

    int run() {
        auto add = [&](Kind kind, int count) {
            for (int i = 0; i < count; ++i) {
                auto conn = std::make_unique<Conn>();
                conn->kind = kind;
                // Spread the slow bytes and keep-alive requests over their interval.
                const double interval = kind == Kind::Slow ? s_.slowInterval : s_.keepAliveInterval;
                conn->nextAction = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(interval * i / std::max(count, 1)));
                open(*conn);
                held_.push_back(std::move(conn));
            }
        };
        if (measurer_) {
            add(Kind::KeepAlive, s_.keepAlive);
        } else {
            add(Kind::Idle, s_.idle);
            add(Kind::Slow, s_.slow);
        }
        // Measurement starts once everything is connected, or after 5 s.
        const auto rampEnd = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < rampEnd && connectedCount() < static_cast<std::size_t>(held_.size())) tick(false);
        start_ = Clock::now();
        const auto end =
            start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s_.seconds));
        fewestOpen_ = held_.size();
        while (Clock::now() < end) {
            tick(true);
            fewestOpen_ = std::min(fewestOpen_, connectedCount());
        }
        return 0;
    }

    // Called once both loops are done.
    static void report(const Settings& s, Load& holders, Load& measurers) {
        std::printf("held for %.0f s: %d idle, %d slow (a byte every %.1f s), %d keep-alive (a request every %.1f s)\n",
                    s.seconds, s.idle, s.slow, s.slowInterval, s.keepAlive, s.keepAliveInterval);
        std::printf(
            "idle and slow connections open: fewest %zu of %zu while measuring (the server closes them at\n"
            "its deadlines and they reconnect: idle %ld times, slow %ld times); keep-alive: fewest %zu of\n"
            "%zu open, %ld reconnects\n",
            holders.fewestOpen_, holders.held_.size(), holders.stats_.reconnects[0], holders.stats_.reconnects[1],
            measurers.fewestOpen_, measurers.held_.size(), measurers.stats_.reconnects[2]);
        summary("new connection GET", measurers.stats_.probeMs, measurers.stats_.probeFailures);
        summary("keep-alive GET", measurers.stats_.keepAliveMs, measurers.stats_.keepAliveFailures);
    }

private:
    std::size_t connectedCount() const {
        std::size_t n = 0;
        for (const auto& c : held_) n += c->connected ? 1 : 0;
        return n;
    }

    void open(Conn& c) {
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd < 0) {
            std::perror("loadclients: socket");
            std::exit(1);
        }
        int one = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        c.connected = false;
        c.inFlight = false;
        c.sentBytes = 0;
        c.received.clear();
        int r = connect(c.fd, reinterpret_cast<sockaddr*>(&addr_), sizeof addr_);
        if (r != 0 && errno != EINPROGRESS) {
            ::close(c.fd);
            c.fd = -1;
            return;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
        ev.data.ptr = &c;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
    }

    void reopen(Conn& c) {
        if (c.fd >= 0) ::close(c.fd);
        c.fd = -1;
        if (c.kind != Kind::Probe) {
            ++stats_.reconnects[static_cast<int>(c.kind)];
            open(c);
        }
    }

    void sendSome(Conn& c, std::string_view bytes) {
        ssize_t n = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) c.sentBytes += static_cast<std::size_t>(n);
    }

    // A whole answer is in: the head and Content-Length bytes of body.
    static bool answerComplete(const std::string& data) {
        std::size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        std::size_t at = data.find("Content-Length: ");
        if (at == std::string::npos || at > end) return true;
        return data.size() - end - 4 >= std::strtoul(data.c_str() + at + 16, nullptr, 10);
    }

    void onEvent(Conn& c, uint32_t events, bool measuring) {
        if (!c.connected && (events & EPOLLOUT)) {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) return fail(c, measuring);
            c.connected = true;
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLRDHUP;
            ev.data.ptr = &c;
            epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
            if (c.kind == Kind::Probe) {
                sendSome(c, probeRequest_);
            }
        }
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            char buffer[65536];
            while (true) {
                ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    c.received.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                // Closed by the server.
                if ((c.kind == Kind::Probe || c.kind == Kind::KeepAlive) && c.inFlight && answerComplete(c.received)) {
                    finish(c, measuring);
                }
                if (c.kind == Kind::Probe) {
                    if (c.inFlight) fail(c, measuring);
                    return retireProbe(c);
                }
                if (c.kind == Kind::KeepAlive && c.inFlight) fail(c, measuring);
                return reopen(c);
            }
            if ((c.kind == Kind::Probe || c.kind == Kind::KeepAlive) && c.inFlight && answerComplete(c.received)) {
                finish(c, measuring);
                if (c.kind == Kind::Probe) return retireProbe(c);
            }
            if (c.kind == Kind::Idle || c.kind == Kind::Slow) c.received.clear();
        }
    }

    void finish(Conn& c, bool measuring) {
        c.inFlight = false;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - c.started).count();
        const bool ok = c.received.rfind("HTTP/1.1 200", 0) == 0;
        if (measuring) {
            if (!ok) {
                (c.kind == Kind::Probe ? stats_.probeFailures : stats_.keepAliveFailures)++;
            } else {
                (c.kind == Kind::Probe ? stats_.probeMs : stats_.keepAliveMs).push_back(ms);
            }
        }
        c.received.clear();
    }

    void fail(Conn& c, bool measuring) {
        if (measuring && c.inFlight) {
            (c.kind == Kind::Probe ? stats_.probeFailures : stats_.keepAliveFailures)++;
        }
        c.inFlight = false;
        if (c.kind == Kind::Probe) return retireProbe(c);
        reopen(c);
    }

    void retireProbe(Conn& c) {
        if (c.fd >= 0) ::close(c.fd);
        c.fd = -1;
        probes_.erase(std::remove_if(probes_.begin(), probes_.end(),
                                     [&](const std::unique_ptr<Conn>& p) { return p.get() == &c; }),
                      probes_.end());
    }

    void tick(bool measuring) {
        epoll_event events[1024];
        int n = epoll_wait(epoll_, events, 1024, 5);
        for (int i = 0; i < n; ++i) onEvent(*static_cast<Conn*>(events[i].data.ptr), events[i].events, measuring);
        const auto now = Clock::now();
        for (auto& c : held_) {
            if (!c->connected || now < c->nextAction) continue;
            if (c->kind == Kind::Slow) {
                if (c->sentBytes < slowHeader_.size())
                    sendSome(*c, std::string_view(slowHeader_).substr(c->sentBytes, 1));
                c->nextAction =
                    now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s_.slowInterval));
            } else if (c->kind == Kind::KeepAlive) {
                if (c->inFlight) {
                    // An answer overdue by 5 s counts as lost; the connection starts over.
                    if (now - c->started > std::chrono::seconds(5)) fail(*c, measuring);
                    continue;
                }
                c->inFlight = true;
                c->started = now;
                c->received.clear();
                sendSome(*c, request_);
                c->nextAction = now + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(s_.keepAliveInterval));
            }
        }
        if (measurer_ && measuring && now >= nextProbe_) {
            nextProbe_ = now + std::chrono::milliseconds(20);
            auto probe = std::make_unique<Conn>();
            probe->kind = Kind::Probe;
            open(*probe);
            probe->inFlight = true;
            probe->started = now;
            if (probe->fd >= 0) {
                probes_.push_back(std::move(probe));
            } else {
                ++stats_.probeFailures;
            }
        }
        for (std::size_t i = 0; i < probes_.size();) {
            Conn& p = *probes_[i];
            if (now - p.started > std::chrono::seconds(5)) {
                fail(p, measuring);  // removes it
            } else {
                ++i;
            }
        }
    }

    static void summary(const char* label, std::vector<double>& ms, long failures) {
        std::sort(ms.begin(), ms.end());
        auto at = [&](double q) {
            return ms.empty()
                       ? 0.0
                       : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
        };
        std::printf("%-22s %8zu answered %6ld failed   p50 %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", label, ms.size(),
                    failures, at(0.5), at(0.99), ms.empty() ? 0.0 : ms.back());
    }

    Settings s_;
    bool measurer_;
    int epoll_;
    std::size_t fewestOpen_ = 0;
    sockaddr_in addr_{};
    std::string slowHeader_, request_, probeRequest_;
    std::vector<std::unique_ptr<Conn>> held_;
    std::vector<std::unique_ptr<Conn>> probes_;
    Clock::time_point start_, nextProbe_;
    Stats stats_;
};

bool isLocal(const std::string& host) {
    in_addr addr{};
    return inet_pton(AF_INET, host.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--port")
            s.port = std::atoi(value);
        else if (arg == "--host")
            s.host = value;
        else if (arg == "--idle")
            s.idle = std::atoi(value);
        else if (arg == "--slow")
            s.slow = std::atoi(value);
        else if (arg == "--keepalive")
            s.keepAlive = std::atoi(value);
        else if (arg == "--seconds")
            s.seconds = std::atof(value);
        else if (arg == "--slow-interval")
            s.slowInterval = std::atof(value);
        else if (arg == "--keepalive-interval")
            s.keepAliveInterval = std::atof(value);
        else if (arg == "--path")
            s.path = value;
        else {
            std::fprintf(stderr, "loadclients: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (s.port <= 0 || s.port > 65535 || !isLocal(s.host)) {
        std::fprintf(stderr,
                     "usage: tinktink-loadclients --port PORT [--host 127.x.x.x] [--idle N] [--slow N]\n"
                     "       [--keepalive N] [--seconds S] [--slow-interval S] [--keepalive-interval S] [--path P]\n"
                     "Only loopback addresses are accepted.\n");
        return 2;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t needed = static_cast<rlim_t>(s.idle + s.slow + s.keepAlive + 500);
    if (limit.rlim_cur < needed) {
        std::fprintf(stderr, "loadclients: the open-file limit %llu is below the %llu needed\n",
                     static_cast<unsigned long long>(limit.rlim_cur), static_cast<unsigned long long>(needed));
        return 1;
    }
    Load holders(s, false), measurers(s, true);
    std::thread holding([&] { holders.run(); });
    // The measurers start once the holders have had their head start.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    measurers.run();
    holding.join();
    Load::report(s, holders, measurers);
    return 0;
}
