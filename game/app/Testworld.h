// The one list of everything process-wide that tests, benchmarks and fuzz targets tear down
// between runs, so a new singleton is added here once and every harness forgets it alike.
// Production never calls these: the game's singletons live until the process ends.
#pragma once

#include <string>

class Nkospluginrecorder;

namespace Testworld {

// Every game singleton back to "not built yet" (the promotion client, the saves and their
// retries, `Engine` with its profile, server time, the item offer, the platform side (the next
// use builds the desktop one), the random source, the build-time settings). The next use builds
// each afresh from the files.
// Scenes must be gone first: they remove themselves from these when they are destroyed.
void resetgamesingletons();

// A headless world on the generated "2x" content under `resources`: `writabledir` as the data
// folder, silent audio, 320 dpi, a recording platform side (returned, owned by `Nkosplugin`),
// no reachable server, the scene registry installed, and the director at the phone's design
// size.
Nkospluginrecorder* setupheadless(const std::string& writabledir, const std::string& resources);

// Tears down the director and its scenes, kivo's network, caches and audio, every game
// singleton and the file services, in the order that lets each go without calling a dead one.
void teardownheadless();

}  // namespace Testworld
