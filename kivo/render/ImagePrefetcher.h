// ImagePrefetcher: picture files decoded ahead on one worker thread, for the TextureCache.
//
// A scene names the pictures the next scene will load; the worker reads, decodes and
// premultiplies them while the current scene plays, so the next scene's build only makes
// textures of them. Decoding only: textures and GL uploads stay with the main thread.
//
// Threads. The main thread calls every method; the worker runs run() alone. Everything below
// the mutex is shared and touched only with it held. While decoding, the worker holds the one
// Image it is filling and nothing else: the path it decodes is a copy, it reads the file at its
// full path (no FileUtils, Director or any other singleton), and libpng keeps its state per
// call. A finished Image is handed over through _decoded under the mutex, which orders the
// worker's writes to it before any read by the main thread; from then on only the main thread
// touches it (its reference count included), so Ref's plain count is safe. The worker never
// waits for the main thread, and each side sleeps on its own condition variable, never spins.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kivo/base/Ref.h"
#include "kivo/io/Image.h"

namespace kivo {

class ImagePrefetcher {
public:
    ImagePrefetcher() = default;
    // Stops and joins the worker.
    ~ImagePrefetcher();
    ImagePrefetcher(const ImagePrefetcher&) = delete;
    ImagePrefetcher& operator=(const ImagePrefetcher&) = delete;

    // Full paths, decoded in this order. Each request replaces the last: what the last one
    // queued or decoded and this one does not name is dropped unclaimed, so at most one
    // scene's next pictures wait in memory. The worker starts on the first request.
    void request(const std::vector<std::string>& fullPaths);
    // The picture decoded for `fullPath`, a failed one included (empty, with Image::getError
    // set, exactly as a decode on the caller's thread leaves it). Waits only while the worker is
    // decoding this very file. Null when it was not asked for, or is still queued (the caller
    // decodes it sooner itself than behind the others). The file is forgotten either way.
    RefPtr<Image> take(const std::string& fullPath);
    // Drops the queue and the unclaimed pictures, waits for the file in hand and joins the
    // worker. A later request starts a new one.
    void stop();

    // Blocks until nothing is queued or in hand (tests and benchmarks).
    void waitUntilIdle();
    // Files queued, in hand or decoded and unclaimed (tests).
    size_t getPendingCount() const;

private:
    void run();

    mutable std::mutex _mutex;
    // Wakes the worker: work queued, or stopping.
    std::condition_variable _work;
    // Wakes a take() that waits for the file in hand, and waitUntilIdle().
    std::condition_variable _finished;
    std::deque<std::string> _queue;
    // The file the worker decodes now; "" when idle.
    std::string _inHand;
    std::unordered_map<std::string, RefPtr<Image>> _decoded;
    // What the last request named and take() has not claimed yet.
    std::unordered_set<std::string> _wanted;
    bool _stopping = false;
    std::thread _worker;
};

}  // namespace kivo
