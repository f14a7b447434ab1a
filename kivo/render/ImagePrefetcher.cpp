#include "kivo/render/ImagePrefetcher.h"

#include <algorithm>
#include <system_error>

#include "kivo/render/Texture2D.h"

namespace kivo {

ImagePrefetcher::~ImagePrefetcher() { stop(); }

unsigned ImagePrefetcher::workerCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers); }

void ImagePrefetcher::request(const std::vector<File>& files, DecodePace pace) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::unordered_set<std::string> named;
    for (const File& file : files) named.insert(file.path);
    std::erase_if(_decoded, [&named](const auto& entry) { return !named.count(entry.first); });
    _queue.clear();
    std::unordered_set<std::string> queued;
    for (const File& file : files) {
        const std::string& path = file.path;
        if (path.empty() || _inHand.count(path) || _decoded.count(path) || !queued.insert(path).second) continue;
        _queue.push_back(file);
    }
    // A file in hand that this request does not name is dropped when it is done.
    _wanted = std::move(named);
    _decodingAtOnce = pace == DecodePace::urgent ? workerCount() : 1;
    const size_t wanted = std::min<size_t>(_decodingAtOnce, _queue.size() + _inHand.size());
    while (_workers.size() < wanted) {
        try {
            _workers.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones there are do the work. With none at all every
            // picture is decoded when it is loaded, as without this.
            if (_workers.empty()) _queue.clear();
            break;
        }
    }
    _work.notify_all();
}

void ImagePrefetcher::narrow(const std::unordered_set<std::string>& paths) {
    // Freed after the lock is let go: a worker waiting for it need not wait for the frees.
    std::unordered_map<std::string, DecodedPicture> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto it = _decoded.begin(); it != _decoded.end();) {
            if (paths.count(it->first)) {
                ++it;
                continue;
            }
            auto node = _decoded.extract(it++);
            dropped.insert(std::move(node));
        }
        std::erase_if(_queue, [&paths](const File& file) { return !paths.count(file.path); });
        std::erase_if(_wanted, [&paths](const std::string& path) { return !paths.count(path); });
    }
    _finished.notify_all();
}

std::optional<DecodedPicture> ImagePrefetcher::take(const std::string& fullPath) {
    std::unique_lock<std::mutex> lock(_mutex);
    _finished.wait(lock, [&] { return !_inHand.count(fullPath); });
    _wanted.erase(fullPath);
    if (auto it = _decoded.find(fullPath); it != _decoded.end()) {
        DecodedPicture picture = std::move(it->second);
        _decoded.erase(it);
        return picture;
    }
    auto queued = std::find_if(_queue.begin(), _queue.end(), [&](const File& file) { return file.path == fullPath; });
    if (queued != _queue.end()) _queue.erase(queued);
    return std::nullopt;
}

std::optional<DecodedPicture> ImagePrefetcher::takeIfDecoded(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_inHand.count(path)) return std::nullopt;
    if (std::any_of(_queue.begin(), _queue.end(), [&](const File& file) { return file.path == path; }))
        return std::nullopt;
    _wanted.erase(path);
    DecodedPicture picture;
    if (auto it = _decoded.find(path); it != _decoded.end()) {
        picture = std::move(it->second);
        _decoded.erase(it);
    }
    return picture;
}

void ImagePrefetcher::stop() {
    std::unordered_map<std::string, DecodedPicture> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _queue.clear();
        _wanted.clear();
        dropped.swap(_decoded);
    }
    _work.notify_all();
    for (std::thread& worker : _workers) worker.join();
    _workers.clear();
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = false;
}

void ImagePrefetcher::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(_mutex);
    _finished.wait(lock, [this] { return _queue.empty() && _inHand.empty(); });
}

size_t ImagePrefetcher::getPendingCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _queue.size() + _inHand.size() + _decoded.size();
}

void ImagePrefetcher::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _work.wait(lock, [this] { return _stopping || (!_queue.empty() && _inHand.size() < _decodingAtOnce); });
        if (_stopping) return;
        const File file = std::move(_queue.front());
        _queue.pop_front();
        _inHand.insert(file.path);
        lock.unlock();

        // The one stretch without the lock: only this thread knows `picture` until it is
        // handed over below.
        DecodedPicture picture;
        picture.format = file.format;
        picture.pixels = file.bytes ? Texture2D::decodeData(file.bytes->data(), file.bytes->size(), file.format,
                                                            &picture.width, &picture.height)
                                    : Texture2D::decodeFile(file.path, file.format, &picture.width, &picture.height);

        lock.lock();
        _inHand.erase(file.path);
        if (!_stopping && _wanted.count(file.path)) _decoded[file.path] = std::move(picture);
        _finished.notify_all();
        // Under a pace of one, the next file may be for another worker.
        _work.notify_one();
        // A picture no longer wanted is freed here, never having left this thread.
    }
}

}  // namespace kivo
