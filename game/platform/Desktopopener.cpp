#include "game/platform/Desktopopener.h"

#include <algorithm>
#include <cctype>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;
#endif

namespace {

std::string& command() {
    static std::string program = "xdg-open";
    return program;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener's chatter does not belong in the game's output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = command();
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // The error number is the return value, not errno.
    int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    // Reaped aside so the frame never waits for a browser and no zombie is left behind.
    std::thread([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}

bool Desktopopener::showinview(const std::string& url) { return open(url); }

#endif

void Desktopopener::setcommandfortesting(const std::string& program) {
    command() = program.empty() ? "xdg-open" : program;
}
