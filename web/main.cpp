// tinktink in the browser: the desktop host's own run, one frame per animation frame of the page.
//
// The page (shell.html, page.js) turns its address's query into the same command line the
// desktop takes, mounts the saved files, and hears back from here when the files changed and
// when the run has ended (with its report). Everything else is the desktop host's code.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/GameHostApplication.h"
#include "desktop/Host.h"
#include "kivo/io/FileUtils.h"

namespace {

// Where the page mounts the browser's persistent storage (IndexedDB); see page.js.
constexpr const char* kSavedFiles = "/data/";
// The run's report is always written, so the page can hand it on (the browser test reads it).
constexpr const char* kReportFile = "/tmp/tinktink-report.json";

EM_JS(void, persistSavedFiles, (), { Module.tinktink.persist(); });
EM_JS(void, sceneEntered, (const char* name), { Module.tinktink.entered(UTF8ToString(name)); });
EM_JS(void, runEnded, (int status, const char* report), { Module.tinktink.ended(status, UTF8ToString(report)); });

struct BrowserRun {
    tinktink::desktop::HostOptions options;
    std::unique_ptr<tinktink::desktop::GameHostApplication> app;
    std::unique_ptr<tinktink::desktop::HostRun> run;
    std::size_t scenesTold = 0;
};

// Lives until the page goes: main() returns to the browser long before the run ends.
BrowserRun* g_run = nullptr;

void end(int status) {
    emscripten_cancel_main_loop();
    std::vector<uint8_t> report = kivo::FileUtils::readFile(kReportFile);
    runEnded(status, std::string(report.begin(), report.end()).c_str());
}

void frame() {
    const bool going = g_run->run->step();
    // The page hears of each scene as it comes (the browser test waits for the title on it).
    const std::vector<std::string>& scenes = g_run->run->scenesEntered();
    for (; g_run->scenesTold < scenes.size(); ++g_run->scenesTold) sceneEntered(scenes[g_run->scenesTold].c_str());
    if (!going) end(g_run->run->finish());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tinktink::desktop;
    g_run = new BrowserRun();
    g_run->app = std::make_unique<GameHostApplication>();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (std::optional<int> status = prepareRun("tinktink", args, *g_run->app, &g_run->options)) {
        runEnded(*status, "");
        return *status;
    }
    g_run->options.report = kReportFile;
    // Saves reach the browser's storage after every change, not only when the page goes:
    // a tab can be killed at any moment on a phone.
    kivo::FileUtils::getInstance()->setChangeObserver([](const std::string& path) {
        if (path.rfind(kSavedFiles, 0) == 0) persistSavedFiles();
    });
    g_run->run = std::make_unique<HostRun>(g_run->options, *g_run->app, HostRun::Pacing::byCaller);
    if (!g_run->run->start()) {
        runEnded(g_run->run->finish(), "");
        return 1;
    }
    // 0 frames per second: the browser's animation frames pace the loop (the display's rate,
    // and none at all while the tab is hidden).
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
