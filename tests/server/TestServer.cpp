/*
 * Runs the server binary as a child process and talks to it over plain loopback sockets, with
 * scratch folders that are removed afterwards. A ServerProcess spawns the child, learns the port
 * from its first output line and uses it for later exchanges, while standard error goes to a file
 * that log() reads. It shares spawn and waitExit with runToExit. Waits poll in short slices
 * against a steady-clock deadline, so a hung child or a silent peer ends in a timeout. Check
 * started() before sending, because there is no usable port when start-up fails.
 */
#include "TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace servertest {

const std::vector<std::string> kPromoPictures = {"banner_1.png",      "banner_2.png",       "banner_3.png",
                                                 "picture_title.png", "picture_result.png", "ticker_icon.png"};

std::string placeholderPng() {
    // A 1 × 1 amber pixel, RGBA.
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0x7f, 0xc2, 0xe8, 0x3f, 0x00, 0x07, 0xbc, 0x02, 0xf9,
        0xab, 0x18, 0x06, 0x7b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the data holds zero bytes, at which a plain C-string
    // constructor would stop.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened yields an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Written beside and renamed, so a watching server never reads half a file.
    fs::path temporary = path;
    // The suffix joins the file name, so banner_1.png becomes banner_1.png.part in the same folder
    // and the rename stays within one file system.
    temporary += ".part";
    {
        // The inner scope closes the stream, and so flushes it, before the rename exposes the
        // file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    fs::rename(temporary, path);
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tinkserver-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer. On failure path_ is
    // left empty, which the destructor takes as nothing to remove.
    char* made = mkdtemp(pattern.data());
    path_ = made ? fs::path(made) : fs::path();
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

ContentCopy::ContentCopy() {
    fs::copy(TINKTINK_SERVER_CONTENT, root(), fs::copy_options::recursive);
    for (const auto& picture : kPromoPictures) {
        if (!fs::exists(root() / "promo" / picture)) {
            writeFile(root() / "promo" / picture, placeholderPng());
        }
    }
}

std::string HttpReply::header(const std::string& name) const {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    std::istringstream lines(head);
    std::string line;
    // The colon is part of the match, so asking for "Content" does not hit "Content-Length: 5".
    const std::string wanted = lower(name) + ":";
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lower(line.substr(0, wanted.size())) == wanted) {
            std::string value = line.substr(wanted.size());
            // For an empty value find_first_not_of gives npos, and the erase then clears the whole
            // string.
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
    }
    return "";
}

namespace {

pid_t spawn(const std::vector<std::string>& args, int outFd, int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    std::vector<char*> argv;
    std::string binary = TINKTINK_SERVER_BINARY;
    argv.push_back(binary.data());
    // argv holds bare pointers into these strings, so they must stay alive and unmoved until
    // posix_spawn returns.
    std::vector<std::string> copy = args;
    for (auto& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls so that a child that hangs cannot block the test. A normal exit gives its code, a death by
// signal gives 128 plus the number (SIGKILL, 9, gives 137), and -1 means it was still running at
// the deadline.
int waitExit(pid_t pid, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> args) {
    // Port 0 lets the system pick a free port; the real number is read back from the output line
    // below.
    if (std::find(args.begin(), args.end(), "--port") == args.end()) {
        args.insert(args.end(), {"--port", "0"});
    }
    if (std::find(args.begin(), args.end(), "--host") == args.end()) {
        args.insert(args.end(), {"--host", "127.0.0.1"});
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    int errFd = ::open((logDir_.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The parent closes its own write end right after this, so a server that exits early shows up
    // as end of file instead of costing the full 20 seconds.
    pid_ = spawn(args, pipeFds[1], errFd);
    ::close(pipeFds[1]);
    ::close(errFd);
    if (pid_ < 0) {
        ::close(pipeFds[0]);
        return;
    }
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One read may bring only part of the line, so the loop collects until the newline is there.
    while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (out.rfind(prefix, 0) == 0) port_ = std::atoi(out.c_str() + prefix.size());
}

ServerProcess::~ServerProcess() {
    // A negative exitStatus_ means the child has not been reaped yet. This body runs before
    // logDir_ is destroyed, so the server is stopped before its log folder goes.
    if (pid_ > 0 && exitStatus_ < 0) {
        if (stop(SIGTERM) < 0) {
            kill(pid_, SIGKILL);
            waitExit(pid_, 5000);
        }
    }
}

int ServerProcess::stop(int signal, int timeoutMs) {
    if (pid_ <= 0) return -1;
    // Once reaped, the pid may belong to another process, so a repeated call returns the stored
    // status and sends no signal. After a timeout the status is still -1 and a further call tries
    // again.
    if (exitStatus_ >= 0) return exitStatus_;
    kill(pid_, signal);
    exitStatus_ = waitExit(pid_, timeoutMs);
    return exitStatus_;
}

std::string ServerProcess::log() const { return readFile(logDir_.path() / "stderr"); }

int connectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string readUntilClosed(int fd, int timeoutMs, bool& closed) {
    std::string data;
    closed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0) continue;
        char buffer[16384];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A receive error, such as a reset, counts as closed just like an orderly end of stream.
        if (n <= 0) {
            closed = true;
        } else {
            data.append(buffer, static_cast<size_t>(n));
        }
    }
    return data;
}

HttpReply ServerProcess::raw(const std::string& request, int timeoutMs) const {
    HttpReply reply;
    int fd = connectLoopback(port_);
    if (fd < 0) return reply;
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // A failed send does not give up on the reply: the server may have answered and closed
        // before taking the whole request.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0) continue;
        char buffer[16384];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
        // Done once the whole body is in: the library keeps some connections open after an error.
        size_t split = data.find("\r\n\r\n");
        if (split != std::string::npos) {
            HttpReply partial;
            partial.head = data.substr(0, split);
            std::string length = partial.header("Content-Length");
            bool head = request.rfind("HEAD ", 0) == 0;
            // The 4 is the blank-line separator. An answer to HEAD may announce a length but
            // carries no body, so its head alone is enough. Without a Content-Length, reading goes
            // on until close or timeout.
            if (!length.empty() && (head || data.size() - split - 4 >= std::stoul(length))) break;
        }
    }
    ::close(fd);
    size_t split = data.find("\r\n\r\n");
    if (data.rfind("HTTP/1.", 0) != 0 || split == std::string::npos) return reply;
    // The status code starts at offset 9, just after "HTTP/1.1 ".
    reply.status = std::atoi(data.c_str() + 9);
    reply.head = data.substr(0, split);
    reply.body = data.substr(split + 4);
    return reply;
}

HttpReply ServerProcess::get(const std::string& target) const {
    return raw("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

int runToExit(const std::vector<std::string>& args, std::string& out, std::string& err) {
    TempDir dir;
    // Files take the output instead of pipes, so a child that prints a lot cannot block on a full
    // pipe nobody is reading.
    int outFd = ::open((dir.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open((dir.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = spawn(args, outFd, errFd);
    ::close(outFd);
    ::close(errFd);
    int status = pid > 0 ? waitExit(pid, 20000) : -1;
    // A child that outlives the 20 seconds is killed and reaped, but the result stays -1. Whatever
    // it printed until then is still returned.
    if (status < 0 && pid > 0) {
        kill(pid, SIGKILL);
        waitExit(pid, 5000);
    }
    out = readFile(dir.path() / "out");
    err = readFile(dir.path() / "err");
    return status;
}

}  // namespace servertest
