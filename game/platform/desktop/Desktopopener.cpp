#include "game/platform/desktop/Desktopopener.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;
#endif

namespace {

std::string& command() {
    static std::string program = "xdg-open";
    return program;
}

struct Failures {
    std::mutex mutex;
    std::vector<Desktopopener::Failure> list;
};

Failures& failures() {
    static Failures kept;
    return kept;
}

#ifndef __EMSCRIPTEN__
// What an opener says on standard error, as kept for the player: enough for a reason.
constexpr std::size_t kSaidbytes = 512;
// Failures waiting for the main thread; no more than this many (an opener failing in a loop
// must not grow the list without end).
constexpr std::size_t kKeptfailures = 16;

void notefailure(Desktopopener::Failure failure) {
    std::lock_guard<std::mutex> lock(failures().mutex);
    if (failures().list.size() < kKeptfailures) failures().list.push_back(std::move(failure));
}
#endif

bool startswithnocase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

}  // namespace

bool Desktopopener::isopenable(const std::string& url) {
    size_t hoststart = startswithnocase(url, "https://") ? 8 : startswithnocase(url, "http://") ? 7 : 0;
    if (hoststart == 0 || url.size() == hoststart || url[hoststart] == '/') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

#ifdef __EMSCRIPTEN__

// In the browser the page is the opener: a new tab, cut off from this page (noopener), so the
// opened site can neither script nor navigate the game.
EM_JS(int, openInNewTab, (const char* url), {
    // With noopener the browser returns null even when it opened the tab; only a throw (a
    // blocked pop-up in some browsers) says it did not.
    try {
        window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, showInPage, (const char* url), { return Module.tinktink.showView(UTF8ToString(url)) ? 1 : 0; });

bool Desktopopener::open(const std::string& url) {
    if (!isopenable(url)) return false;
    return openInNewTab(url.c_str()) != 0;
}

bool Desktopopener::showinview(const std::string& url) {
    if (!isopenable(url)) return false;
    return showInPage(url.c_str()) != 0;
}

#else

bool Desktopopener::open(const std::string& url) {
    if (!isopenable(url)) return false;
    // The opener's standard error comes back through a pipe, to tell the player why it failed;
    // its other output does not belong in the game's.
    int pipeends[2] = {-1, -1};
    if (::pipe2(pipeends, O_CLOEXEC) != 0) pipeends[0] = pipeends[1] = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (pipeends[1] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeends[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::string program = command();
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeends[1] >= 0) ::close(pipeends[1]);
    if (failed != 0) {
        if (pipeends[0] >= 0) ::close(pipeends[0]);
        notefailure({url, program + ": " + std::strerror(failed)});
        return false;
    }
    // Reaped aside so the frame never waits for a browser and no zombie is left behind.
    const int errors = pipeends[0];
    std::thread([child, errors, url, program] {
        std::string said;
        if (errors >= 0) {
            char chunk[512];
            for (ssize_t n; (n = ::read(errors, chunk, sizeof chunk)) != 0;) {
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                // Read to the end whatever its length, so the opener never blocks on a full
                // pipe; only the start is kept.
                if (said.size() < kSaidbytes)
                    said.append(chunk, std::min(static_cast<std::size_t>(n), kSaidbytes - said.size()));
            }
            ::close(errors);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) < 0) return;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
        std::string why = program + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                                       : std::string(" was stopped by a signal"));
        if (!said.empty()) why += ": " + said;
        notefailure({url, why});
    }).detach();
    return true;
}

bool Desktopopener::showinview(const std::string& url) { return open(url); }

#endif

std::vector<Desktopopener::Failure> Desktopopener::takefailures() {
    std::lock_guard<std::mutex> lock(failures().mutex);
    std::vector<Failure> taken;
    taken.swap(failures().list);
    return taken;
}

void Desktopopener::setcommandfortesting(const std::string& program) {
    command() = program.empty() ? "xdg-open" : program;
}
