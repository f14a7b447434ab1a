// The desktop host's run: options in, exit status out.
//
// Sections of a run: set-up (files, audio, settings, window and renderer), launch of the
// application, the frame loop (events, one Director step, swap, pacing), and the end
// (screenshot, report, teardown in reverse order).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/HostApplication.h"
#include "desktop/HostOptions.h"

namespace tinktink::desktop {

using ApplicationFactory = std::function<std::unique_ptr<HostApplication>()>;

// Parses the command line and runs. Exit status: 0 done, 1 a run-time failure (no window, the
// application refused to launch, a file could not be written), 2 a bad command line.
int hostMain(int argc, char** argv, const ApplicationFactory& makeApplication);

// The run itself, for callers that already hold parsed options.
int runHost(const HostOptions& options, HostApplication& application);

}  // namespace tinktink::desktop
