// tinktink-server: the game's own HTTP endpoints in one stateless process.
//
// Start-up order: parse the configuration, raise the open-file limit, bind the port (so ${base}
// in the promotion sources can name the real address), read the content folder, print the
// "listening on" line, serve. SIGTERM and SIGINT are taken by a thread of their own (sigwait),
// which stops the server; requests already arriving are answered before the process exits.

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "server/ContentStore.h"
#include "server/HttpServer.h"
#include "server/Options.h"
#include "server/Routes.h"
#include "server/WebSite.h"

namespace {

// Every connection is a file descriptor; thousands of idle and slow clients must not use up
// the usual soft limit of 1024. The soft limit is raised as far as the hard one allows, up to
// kWantedOpenFiles; below kEnoughOpenFiles (some 12,000 clients at once and room to spare) the
// operator is told.
constexpr rlim_t kWantedOpenFiles = 65536;
constexpr rlim_t kEnoughOpenFiles = 16384;

void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted =
        limit.rlim_max == RLIM_INFINITY ? kWantedOpenFiles : std::min(kWantedOpenFiles, limit.rlim_max);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < kEnoughOpenFiles) {
        std::fprintf(stderr,
                     "tinktink-server: the open-file limit is %llu, which caps the connections; "
                     "raise the hard limit (ulimit -Hn) to %llu or more\n",
                     static_cast<unsigned long long>(limit.rlim_cur),
                     static_cast<unsigned long long>(kEnoughOpenFiles));
    }
}

// "content" beside the executable in a build tree, else where the install put it; both found
// from the executable's own folder, so a moved installation still serves its own content.
std::filesystem::path defaultContent() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "content";
    std::filesystem::path beside = exe.parent_path() / "content";
    if (std::filesystem::is_directory(beside, ec)) return beside;
    return (exe.parent_path() / TINKTINK_SERVER_CONTENT_FROM_EXE).lexically_normal();
}

std::string urlHost(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

int main(int argc, char** argv) {
    using namespace tinkserver;

    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-answer must not end the process.
    signal(SIGPIPE, SIG_IGN);

    ServerOptions options;
    std::string message;
    switch (parseCommandLine(argc, argv, options, message)) {
        case ParseOutcome::Help: std::fputs(message.c_str(), stdout); return 0;
        case ParseOutcome::Error: std::fprintf(stderr, "tinktink-server: %s\n", message.c_str()); return 2;
        case ParseOutcome::Run: break;
    }
    if (options.content.empty()) options.content = defaultContent();
    raiseOpenFileLimit();

    // The store is made once the port is known, since ${base} may name it; no request is
    // routed before then.
    std::optional<ContentStore> store;
    Router router([&store] { return store->current(); }, options);
    if (!options.web.empty()) {
        std::shared_ptr<const WebSite> site = WebSite::load(options.web, message);
        if (!site) {
            std::fprintf(stderr, "tinktink-server: cannot serve the browser build: %s\n", message.c_str());
            return 1;
        }
        router.serveSite(std::move(site));
    }
    HttpServer server(router, options.threads, std::chrono::seconds(options.timeoutSeconds));

    const int port = server.listen(options.host, options.port, message);
    if (port < 0) {
        std::fprintf(stderr, "tinktink-server: cannot listen on %s:%d: %s\n", options.host.c_str(), options.port,
                     message.c_str());
        return 1;
    }
    const std::string address = "http://" + urlHost(options.host) + ":" + std::to_string(port);
    if (options.publicUrl.empty()) {
        options.publicUrl = address;
        if (options.host == "0.0.0.0" || options.host == "::") {
            std::fprintf(stderr,
                         "tinktink-server: listening on every address; links in the promotion document "
                         "name %s, give --public-url for the address clients use\n",
                         address.c_str());
        }
    }
    store.emplace(options.content, options.publicUrl);
    if (!store->load(message)) {
        std::fprintf(stderr, "tinktink-server: %s\n", message.c_str());
        return 1;
    }
    store->startWatching(options.reloadMilliseconds);

    std::atomic<bool> finished{false};
    std::thread stopper([&server, &finished, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (finished) return;
        std::fprintf(stderr, "tinktink-server: stopping (%s)\n", signal == SIGTERM ? "SIGTERM" : "SIGINT");
        server.stop();
    });

    std::printf("listening on %s\n", address.c_str());
    std::fflush(stdout);
    server.run();

    // run() also returns when the server failed on its own; wake the stopper then.
    finished = true;
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    store->stopWatching();
    std::fprintf(stderr, "tinktink-server: stopped\n");
    return 0;
}
