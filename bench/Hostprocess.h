// The desktop host of this build tree run as a child process, for the benchmarks that measure a
// whole process (launch, memory) through the real executable rather than a mock: its output
// thrown away, with SDL's offscreen driver for a window or no video driver named for headless,
// and its peak resident memory from wait4's rusage; and the game's server beside it, so the
// host runs the path a player takes (the version check answered, the promotion drawn).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hostprocess {

inline const std::string kHost = std::string(TINKTINK_BINARY_DIR) + "/desktop/tinktink";
inline const std::string kServer = std::string(TINKTINK_BINARY_DIR) + "/server/tinktink-server";

// Why the host cannot be measured here ("" when it can).
inline std::string missing() {
    return std::filesystem::exists(kHost) ? "" : "the host executable is not built (target tinktink): " + kHost;
}

struct Run {
    bool ok = false;
    double peakMb = 0;    // ru_maxrss (KiB on Linux) in MiB
    std::string failure;  // why it is not ok
};

// Runs `args` (args[0] the program, usually kHost) to its end; ok when it exited with status 0.
inline Run run(const std::vector<std::string>& args, bool offscreen) {
    Run result;
    std::vector<std::string> arguments = args, env;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("SDL_VIDEODRIVER=", 0) != 0) env.emplace_back(*e);
    }
    if (offscreen) env.emplace_back("SDL_VIDEODRIVER=offscreen");
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        result.failure = "cannot start " + args[0];
        return result;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        result.failure = "wait4 failed";
        return result;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.failure = args[0] + " ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return result;
    }
    result.ok = true;
    result.peakMb = double(usage.ru_maxrss) / 1024.0;
    return result;
}

// The game's own server of this build tree on a free loopback port, serving the tree's content
// (the real promotion document and its pictures), its access log thrown away; stopped when the
// object goes. `base` is empty, and `failure` says why, when it did not start.
class Localserver {
public:
    Localserver() {
        if (!std::filesystem::exists(kServer)) {
            failure = "the server is not built (target tinktink-server): " + kServer;
            return;
        }
        char pattern[] = "/tmp/tinktink-bench-server-XXXXXX";
        if (!mkdtemp(pattern)) {
            failure = "no scratch folder for the server";
            return;
        }
        _dir = pattern;
        const std::string out = _dir + "/out";
        std::vector<std::string> args = {kServer, "--port", "0", "--content",
                                         std::string(TINKTINK_BINARY_DIR) + "/server/content"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&_pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) {
            _pid = 0;
            failure = "cannot start " + kServer;
            return;
        }
        // It prints "listening on URL" once it accepts connections.
        for (int tries = 0; tries < 100 && base.empty(); ++tries) {
            std::stringstream text;
            text << std::ifstream(out).rdbuf();
            const std::string line = text.str();
            if (auto at = line.find("listening on ");
                at != std::string::npos && line.find('\n', at) != std::string::npos)
                base = line.substr(at + 13, line.find('\n', at) - at - 13);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (base.empty()) failure = "the server did not start listening";
    }
    ~Localserver() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
        }
        std::error_code ec;
        if (!_dir.empty()) std::filesystem::remove_all(_dir, ec);
    }
    Localserver(const Localserver&) = delete;
    Localserver& operator=(const Localserver&) = delete;

    std::string base;
    std::string failure;

private:
    pid_t _pid = 0;
    std::string _dir;
};

}  // namespace hostprocess
