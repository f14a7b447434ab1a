// jni::Mainthreadqueue: hands the platform side's callbacks to the game's main thread.
//
// The activity calls the natives on whatever thread it likes (the store's and the video
// network's threads, the UI thread). Every native only copies its arguments and posts a task;
// the bridge drains the queue once per frame from the director's scheduler, so profile changes
// and listener calls always happen on the game thread, between frames' other work. This mutex is
// the one lock of the game library: nothing else crosses threads.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace jni {

class Mainthreadqueue {
public:
    static Mainthreadqueue& shared();

    // Any thread.
    void post(std::function<void()> task);
    // The main thread: runs what was posted before this call, in order. A task posted while
    // draining runs on the next drain, so a callback that causes another never loops a frame.
    void drain();
    // Drops what is waiting (tests).
    void clear();

private:
    std::mutex _mutex;
    std::vector<std::function<void()>> _tasks;
};

}  // namespace jni
