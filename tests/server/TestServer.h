#pragma once
// Test helpers: a temporary content folder, the real tinktink-server started on a free
// loopback port, and raw HTTP exchanges for the requests a polite client would never send.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace servertest {

// The pictures the promotion source of app 2 names.
extern const std::vector<std::string> kPromoPictures;

// A 1 × 1 PNG, standing in for pictures the content generator has not drawn in this tree.
std::string placeholderPng();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// A fresh folder under the system temp directory, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A copy of the default content folder of the build tree, with placeholders for any picture
// that is missing, so tests can edit it freely.
class ContentCopy : public TempDir {
public:
    ContentCopy();
    std::filesystem::path root() const { return path() / "content"; }
};

struct HttpReply {
    int status = 0;  // 0: no reply at all
    std::string head;
    std::string body;
    std::string header(const std::string& name) const;  // case-insensitive, "" when absent
};

class ServerProcess {
public:
    // Starts tinktink-server with `args` (plus --port 0 --host 127.0.0.1 unless given) and waits
    // for its "listening on" line. started() is false when it exited first or never said it.
    explicit ServerProcess(std::vector<std::string> args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Sends the bytes as they are and reads until the server closes or `timeoutMs` passes.
    HttpReply raw(const std::string& request, int timeoutMs = 5000) const;
    HttpReply get(const std::string& target) const;

    // Sends a signal and waits for the exit; returns the exit status (or -1 on timeout).
    int stop(int signal, int timeoutMs = 10000);
    std::string log() const;  // what the server wrote on standard error so far

private:
    TempDir logDir_;
    pid_t pid_ = -1;
    int port_ = -1;
    int exitStatus_ = -1;
};

// Runs the binary to its end (for start-up failures and --help); returns the exit status and
// fills what it printed.
int runToExit(const std::vector<std::string>& args, std::string& out, std::string& err);

// Opens a TCP connection to the port; -1 on failure.
int connectLoopback(int port);

// Reads from `fd` until the peer closes it or `timeoutMs` passes; `closed` tells which.
std::string readUntilClosed(int fd, int timeoutMs, bool& closed);

}  // namespace servertest
