// Sections: Loop (one event loop and what it owns) · Connection (one client's socket, its
// deadlines and its Exchange) · HttpServer (listening, handing out connections, stopping).

#include "server/HttpServer.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <unordered_set>
#include <vector>

#include "server/Exchange.h"

namespace tinkserver {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// How often each loop looks for connections past their deadline: deadlines are kept to
// within this, at the cost of one pass over the loop's connections.
constexpr std::chrono::milliseconds kSweepInterval{250};
// Bytes asked of the socket per read; a request header of the game is about 150.
constexpr std::size_t kReadChunk = 4096;
// Bytes of access log a loop gathers before writing them out (at the latest at its next sweep).
constexpr std::size_t kLogBatch = 32 * 1024;
// How long the acceptor rests when the process is out of file descriptors, instead of
// spinning on an accept that keeps failing.
constexpr std::chrono::milliseconds kAcceptPause{100};

class Connection;

struct Loop {
    // Declared before the context: handlers the context still holds when it is destroyed end
    // their connections, which leave this set.
    std::unordered_set<Connection*> live;
    bool stopping = false;
    // Access-log lines, written in one go by the sweep or once kLogBatch bytes have gathered:
    // a write per request would cost as much as the request itself.
    std::string log;
    // A hint of 1: this context is run by one thread only, so Asio skips its locking.
    asio::io_context io{1};
    asio::steady_timer sweepTimer{io};

    void writeLog(const std::string& line);
    void flushLog();
    void sweep();
    void drain();
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Loop& loop, tcp::socket socket, const Router& router, std::chrono::seconds timeout)
        : loop_(loop),
          socket_(std::move(socket)),
          timeout_(timeout),
          buffer_(kMaxHeaderBytes + kReadChunk),
          exchange_(router, peerOf(socket_)) {}
    ~Connection() { loop_.live.erase(this); }

    void start() {
        loop_.live.insert(this);
        error_code ignored;
        // Asio's own reads and writes would set this too; sendFile needs it from the start.
        socket_.native_non_blocking(true, ignored);
        waitForRequest();
    }

    // The sweep found the deadline passed.
    void expire(Clock::time_point now) {
        if (state_ == State::Reading) {
            send(exchange_.timedOut(), now);
        } else {
            close();
        }
    }

    // The server stops: an idle connection ends now, one with a request under way after its
    // answer.
    void drain() {
        if (state_ == State::Idle) close();
    }

    Clock::time_point deadline() const { return deadline_; }

private:
    enum class State {
        Idle,       // waiting for the first byte of a request
        Reading,    // part of a request is in the buffer
        Writing,    // an answer is being sent
        Lingering,  // the last answer went out; dropping what the client still sends
    };

    static std::string peerOf(const tcp::socket& socket) {
        error_code ec;
        auto endpoint = socket.remote_endpoint(ec);
        return ec ? std::string("-") : endpoint.address().to_string();
    }

    void waitForRequest() {
        state_ = State::Idle;
        deadline_ = Clock::now() + timeout_;
        read();
    }

    void read() {
        if (reading_ || closed_) return;
        if (buffer_.capacity() == 0) {
            // A new connection gets its buffer only once it has something to say, so ten thousand
            // idle ones cost their sockets and little more.
            reading_ = true;
            socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
                self->reading_ = false;
                if (self->closed_) return;
                if (ec) return self->close();
                self->buffer_.reserve(kReadChunk);
                self->read();
            });
            return;
        }
        const std::size_t room = std::min(kReadChunk, buffer_.max_size() - buffer_.size());
        if (room == 0) return close();
        reading_ = true;
        socket_.async_read_some(buffer_.prepare(room),
                                [self = shared_from_this()](error_code ec, std::size_t n) { self->onRead(ec, n); });
    }

    void onRead(error_code ec, std::size_t n) {
        reading_ = false;
        if (closed_) return;
        if (ec) return close();
        buffer_.commit(n);
        switch (state_) {
            case State::Lingering: buffer_.clear(); return read();
            case State::Writing:
                // A read that was under way when a timed-out request got its 408; the answer's end
                // decides what happens next.
                return;
            case State::Idle:
                state_ = State::Reading;
                deadline_ = Clock::now() + timeout_;
                [[fallthrough]];
            case State::Reading: return process();
        }
    }

    void process() {
        const auto data = buffer_.data();
        std::string_view input(static_cast<const char*>(data.data()), data.size());
        std::size_t used = 0;
        Reply reply;
        if (exchange_.next(input, used, reply) == Exchange::Outcome::NeedMore) return read();
        buffer_.consume(used);
        send(std::move(reply), Clock::now());
    }

    void send(Reply reply, Clock::time_point now) {
        state_ = State::Writing;
        reply_ = std::move(reply);
        deadline_ = now + timeout_ + std::chrono::seconds(reply_.size() / kMinSendRate);
        if (reply_.file) {
            headSent_ = 0;
            fileSent_ = 0;
            return sendFile();
        }
        std::array<asio::const_buffer, 2> buffers{asio::buffer(reply_.head),
                                                  reply_.body ? asio::buffer(*reply_.body) : asio::const_buffer()};
        asio::async_write(socket_, buffers,
                          [self = shared_from_this()](error_code ec, std::size_t) { self->onWritten(ec); });
    }

    // The head, then the file by sendfile: the kernel takes the pages straight from the memory
    // file, as a static-file server does, instead of a copy out of our memory per answer. Resumes
    // whenever the socket can take more.
    void sendFile() {
        if (closed_) return onWritten(asio::error::operation_aborted);
        const int fd = socket_.native_handle();
        while (headSent_ < reply_.head.size()) {
            // MSG_MORE: the head waits for the first pages of the body instead of going alone.
            ssize_t n =
                ::send(fd, reply_.head.data() + headSent_, reply_.head.size() - headSent_, MSG_MORE | MSG_NOSIGNAL);
            if (n > 0) {
                headSent_ += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return afterSendError(n);
            }
        }
        const std::size_t size = reply_.file->size();
        while (fileSent_ < size) {
            off_t offset = static_cast<off_t>(fileSent_);
            ssize_t n = ::sendfile(fd, reply_.file->fd(), &offset, size - fileSent_);
            if (n > 0) {
                fileSent_ = static_cast<std::size_t>(offset);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return afterSendError(n);
            }
        }
        onWritten({});
    }

    void afterSendError(ssize_t n) {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](error_code ec) {
                if (ec) return self->onWritten(ec);
                self->sendFile();
            });
            return;
        }
        // sendfile returning 0 means the file ended early: never true of ours, but not a loop.
        onWritten(n < 0 ? error_code(errno, boost::system::system_category()) : asio::error::eof);
    }

    void onWritten(error_code ec) {
        loop_.writeLog(reply_.logLine);
        const bool last = reply_.close || loop_.stopping;
        reply_ = Reply();
        if (closed_) return;
        if (ec) return close();
        if (last) return linger();
        if (buffer_.size() == 0) return waitForRequest();
        // A pipelined request is already here, whole or in part.
        state_ = State::Reading;
        deadline_ = Clock::now() + timeout_;
        process();
    }

    void linger() {
        state_ = State::Lingering;
        deadline_ = Clock::now() + kLingerTime;
        error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        buffer_.clear();
        read();
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        loop_.live.erase(this);
        error_code ignored;
        socket_.close(ignored);
    }

    Loop& loop_;
    tcp::socket socket_;
    const std::chrono::seconds timeout_;
    boost::beast::flat_buffer buffer_;
    Exchange exchange_;
    Reply reply_;
    std::size_t headSent_ = 0;  // of reply_.head, when sending a file
    std::size_t fileSent_ = 0;  // of reply_.file
    State state_ = State::Idle;
    Clock::time_point deadline_;
    bool reading_ = false;
    bool closed_ = false;
};

void Loop::writeLog(const std::string& line) {
    log += line;
    if (log.size() >= kLogBatch) flushLog();
}

void Loop::flushLog() {
    std::size_t written = 0;
    while (written < log.size()) {
        ssize_t n = ::write(STDERR_FILENO, log.data() + written, log.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a closed standard error loses the log, not the service
        written += static_cast<std::size_t>(n);
    }
    log.clear();
}

void Loop::sweep() {
    flushLog();
    if (stopping && live.empty()) return;
    sweepTimer.expires_after(kSweepInterval);
    sweepTimer.async_wait([this](error_code ec) {
        if (ec) return;
        const Clock::time_point now = Clock::now();
        std::vector<std::shared_ptr<Connection>> expired;
        for (Connection* connection : live) {
            if (connection->deadline() <= now) expired.push_back(connection->shared_from_this());
        }
        for (auto& connection : expired) connection->expire(now);
        sweep();
    });
}

void Loop::drain() {
    stopping = true;
    std::vector<std::shared_ptr<Connection>> all;
    for (Connection* connection : live) all.push_back(connection->shared_from_this());
    for (auto& connection : all) connection->drain();
}

}  // namespace

struct HttpServer::Impl {
    Impl(const Router& r, int threadCount, std::chrono::seconds t)
        : router(r), timeout(t), loops(makeLoops(threadCount)) {}

    static std::vector<std::unique_ptr<Loop>> makeLoops(int count) {
        std::vector<std::unique_ptr<Loop>> made;
        for (int i = 0; i < std::max(1, count); ++i) made.push_back(std::make_unique<Loop>());
        return made;
    }

    void accept() {
        Loop& target = *loops[nextLoop++ % loops.size()];
        acceptor.async_accept(target.io, [this, &target](error_code ec, tcp::socket socket) {
            if (!acceptor.is_open()) return;
            if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                ec == asio::error::no_memory || ec.value() == ENFILE) {
                if (!pausedBefore)
                    std::fprintf(stderr, "tinktink-server: %s; accepting again shortly\n", ec.message().c_str());
                pausedBefore = true;
                acceptPause.expires_after(kAcceptPause);
                acceptPause.async_wait([this](error_code waitError) {
                    if (!waitError) accept();
                });
                return;
            }
            pausedBefore = false;
            if (!ec) {
                error_code ignored;
                // Head and body go out in one write, but a body larger than the socket buffer is
                // finished by later ones, which must not wait for the client's delayed ACK.
                socket.set_option(tcp::no_delay(true), ignored);
                asio::post(target.io, [this, &target, s = std::move(socket)]() mutable {
                    if (target.stopping) return;
                    std::make_shared<Connection>(target, tcp::socket(std::move(s)), router, timeout)->start();
                });
            }
            accept();
        });
    }

    const Router& router;
    const std::chrono::seconds timeout;
    std::vector<std::unique_ptr<Loop>> loops;
    tcp::acceptor acceptor{loops.front()->io};
    asio::steady_timer acceptPause{loops.front()->io};
    std::size_t nextLoop = 0;
    bool pausedBefore = false;
    std::atomic<bool> stopRequested{false};
};

HttpServer::HttpServer(const Router& router, int threads, std::chrono::seconds timeout)
    : impl_(std::make_unique<Impl>(router, threads, timeout)) {}

HttpServer::~HttpServer() = default;

int HttpServer::listen(const std::string& host, int port, std::string& error) {
    error_code ec;
    tcp::resolver resolver(impl_->loops.front()->io);
    auto endpoints =
        resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service | tcp::resolver::passive, ec);
    if (ec) {
        error = ec.message();
        return -1;
    }
    tcp::acceptor& acceptor = impl_->acceptor;
    for (const auto& entry : endpoints) {
        acceptor.close(ec);
        acceptor.open(entry.endpoint().protocol(), ec);
        if (ec) continue;
        // Only SO_REUSEADDR, so restarts bind at once; never SO_REUSEPORT, which would let a
        // second server share a port in use and split the traffic silently.
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        acceptor.bind(entry.endpoint(), ec);
        if (ec) continue;
        // A burst of new clients waits in the kernel rather than being refused.
        acceptor.listen(4096, ec);
        if (ec) continue;
        return acceptor.local_endpoint().port();
    }
    error = ec ? ec.message() : "no address to listen on";
    acceptor.close(ec);
    return -1;
}

void HttpServer::run() {
    if (!impl_->stopRequested) impl_->accept();
    for (auto& loop : impl_->loops) loop->sweep();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl_->loops.size(); ++i) {
        threads.emplace_back([&loop = *impl_->loops[i]] { loop.io.run(); });
    }
    impl_->loops.front()->io.run();
    for (auto& thread : threads) thread.join();
    for (auto& loop : impl_->loops) loop->flushLog();
}

void HttpServer::stop() {
    impl_->stopRequested = true;
    Impl* impl = impl_.get();
    asio::post(impl->loops.front()->io, [impl] {
        error_code ignored;
        impl->acceptor.close(ignored);
        impl->acceptPause.cancel();
    });
    for (auto& loop : impl_->loops) {
        asio::post(loop->io, [&loop = *loop] { loop.drain(); });
    }
}

}  // namespace tinkserver
