// ImagePrefetcher: picture files decoded ahead on worker threads, for the TextureCache.
//
// A scene names the pictures the next scene will load; the workers read, decode, premultiply
// and pack them into their texture's pixel format while the current scene plays, so the next
// scene's build only makes textures of them. Decoding only: textures and GL uploads stay with
// the main thread.
//
// Threads. The main thread calls every method; each worker runs run() alone. Everything below
// the mutex is shared and touched only with it held. While decoding, a worker holds the one
// picture it is filling and nothing else: the path it decodes is a copy, it reads the file at
// its full path (Texture2D::decodeFile: no FileUtils, Director or any other singleton), and
// libpng keeps its state per call, so workers never share anything but the mutex's fields. A
// path is in hand with one worker at most (a request queues each path once, and never one in
// hand). A finished picture is handed over through _decoded under the mutex, which orders the
// worker's writes to it before any read by the main thread; from then on only the main thread
// touches it. No worker waits for the main thread, and each side sleeps on its own condition
// variable, never spins.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kivo/io/Image.h"

namespace kivo {

// How many pictures decode at once. Each picture in hand holds its file, its RGBA8 pixels and
// its packed pixels (some 13 MB for a 1024 x 1500 sheet), so decoding side by side is worth it
// only where something waits for the pictures.
enum class DecodePace {
    // One at a time: the scene on screen plays on for seconds before the pictures are loaded.
    background,
    // On every worker: the first frame at launch waits for the longest of them.
    urgent,
};

struct DecodedPicture {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::RGBA8888;
};

class ImagePrefetcher {
public:
    // A picture to decode: a file at its full path, or a picture file's bytes held in memory
    // (then `path` is only the key it is taken under), and the pixel format to pack it in.
    struct File {
        File(std::string fullPath, PixelFormat pixelFormat,
             std::shared_ptr<const std::vector<uint8_t>> inMemory = nullptr)
            : path(std::move(fullPath)), format(pixelFormat), bytes(std::move(inMemory)) {}
        std::string path;
        PixelFormat format;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
    };

    ImagePrefetcher() = default;
    // Stops and joins the workers.
    ~ImagePrefetcher();
    ImagePrefetcher(const ImagePrefetcher&) = delete;
    ImagePrefetcher& operator=(const ImagePrefetcher&) = delete;

    // Decoded in this order, as many at a time as the pace allows. Each request replaces the last: what the last
    // one queued or decoded and this one does not name is dropped unclaimed, so at most one
    // scene's next pictures wait in memory. Workers start on the first request. The pace applies
    // to the files this request queues; files already in hand finish as they are.
    void request(const std::vector<File>& files, DecodePace pace);
    // Forgets what the last request queued or decoded and `paths` does not name (a file in hand
    // is dropped when done), and queues nothing new: the scene that follows turned out to be
    // one of those the request was made for, and the pictures of the others need not wait in
    // memory while it is built.
    void narrow(const std::unordered_set<std::string>& paths);
    // The picture decoded for `fullPath`, a failed one included (no pixels, as a decode on the
    // caller's thread gives). Waits only while a worker is decoding this very file. Nothing
    // when it was not asked for, or is still queued (the caller decodes it sooner itself than
    // behind the others). The file is forgotten either way.
    std::optional<DecodedPicture> take(const std::string& fullPath);
    // Never waits: the picture once decoded (a failed one without pixels, as is one no request
    // names any more), and forgotten then; nothing while it is queued or in hand.
    std::optional<DecodedPicture> takeIfDecoded(const std::string& path);
    // Drops the queue and the unclaimed pictures, waits for the files in hand and joins the
    // workers. A later request starts new ones.
    void stop();

    // Blocks until nothing is queued or in hand (tests and benchmarks).
    void waitUntilIdle();
    // Files queued, in hand or decoded and unclaimed (tests).
    size_t getPendingCount() const;
    // How many workers decode at once: the machine's cores, at most kMaxWorkers.
    static unsigned workerCount();
    // Enough for the title's pictures to decode side by side at launch, where the first frame
    // waits for the longest of them, not for their sum.
    static constexpr unsigned kMaxWorkers = 4;

private:
    void run();

    mutable std::mutex _mutex;
    // Wakes the workers: work queued, a worker done, or stopping.
    std::condition_variable _work;
    // Wakes a take() that waits for a file in hand, and waitUntilIdle().
    std::condition_variable _finished;
    std::deque<File> _queue;
    // The files the workers decode now.
    std::unordered_set<std::string> _inHand;
    // How many files may be in hand at once, as the last request's pace allows.
    size_t _decodingAtOnce = 1;
    std::unordered_map<std::string, DecodedPicture> _decoded;
    // What the last request named and take() has not claimed yet.
    std::unordered_set<std::string> _wanted;
    bool _stopping = false;
    std::vector<std::thread> _workers;
};

}  // namespace kivo
