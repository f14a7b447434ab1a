// The desktop host of this build tree run as a child process, for the benchmarks that measure a
// whole process (launch, memory) through the real executable rather than a mock: its output
// thrown away, with SDL's offscreen driver for a window or no video driver named for headless,
// and its peak resident memory from wait4's rusage.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace hostprocess {

inline const std::string kHost = std::string(TINKTINK_BINARY_DIR) + "/desktop/tinktink";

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

}  // namespace hostprocess
