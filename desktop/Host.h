// The desktop host's run: options in, exit status out.
//
// Sections of a run: set-up (files, audio, settings, window and renderer), launch of the
// application, the frame loop (events, one Director step, swap, pacing), and the end
// (screenshot, report, teardown in reverse order).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/HostApplication.h"
#include "desktop/HostOptions.h"
#include "kivo/base/Geometry.h"

namespace tinktink::desktop {

using ApplicationFactory = std::function<std::unique_ptr<HostApplication>()>;

// Parses the command line and runs. Exit status: 0 done, 1 a run-time failure (no window, the
// application refused to launch, a file could not be written), 2 a bad command line.
int hostMain(int argc, char** argv, const ApplicationFactory& makeApplication);

// hostMain's first half: parses `args` into `options` and handles what ends at once (--help,
// --version, a bad option or scene, no display). An exit status when the run must not start.
std::optional<int> prepareRun(const std::string& program, const std::vector<std::string>& args,
                              HostApplication& application, HostOptions* options);

// The run itself, for callers that already hold parsed options.
int runHost(const HostOptions& options, HostApplication& application);

// The same run taken one frame at a time, for a host whose frames are called from outside: a
// browser calls each frame from its own animation loop and must never be blocked in between.
class HostRun {
public:
    enum class Pacing {
        byHost,    // step() waits out the frame interval (and sleeps in the background)
        byCaller,  // step() never waits: the caller calls it once per frame
    };
    HostRun(const HostOptions& options, HostApplication& application, Pacing pacing = Pacing::byHost);
    ~HostRun();
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    // Set-up and launch; false when the run cannot start (finish() then gives status 1).
    bool start();
    // One frame (or, in the background, one look at the events); false once the run is over.
    bool step();
    // Screenshot, report and teardown; the exit status as runHost gives it. Once.
    int finish();
    // The scenes entered so far, by tracking name, as the report lists them.
    const std::vector<std::string>& scenesEntered() const;

    class Loop;

private:
    std::unique_ptr<Loop> _loop;
};

// Where the design area sits in the window, in window pixels (y down). The application sees
// this rectangle as its screen: the Director's frame size is its size, touches arrive in it.
struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ViewRect&) const = default;
};

// The whole window when its shape is the design's within 1 % (a stretch nobody sees, as on the
// phone screens the exact fit is made for); otherwise the largest centred rectangle of the
// design's shape, the rest of the window left to a quiet backdrop. No design size: the window.
ViewRect fitDesignInWindow(int windowWidth, int windowHeight, kivo::Size design);

}  // namespace tinktink::desktop
