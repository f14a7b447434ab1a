#include "kivo/render/ImagePrefetcher.h"

#include <algorithm>
#include <system_error>

namespace kivo {

ImagePrefetcher::~ImagePrefetcher() { stop(); }

void ImagePrefetcher::request(const std::vector<std::string>& fullPaths) {
    std::lock_guard<std::mutex> lock(_mutex);
    const std::unordered_set<std::string> named(fullPaths.begin(), fullPaths.end());
    std::erase_if(_decoded, [&named](const auto& entry) { return !named.count(entry.first); });
    _queue.clear();
    std::unordered_set<std::string> queued;
    for (const std::string& path : fullPaths) {
        if (path.empty() || path == _inHand || _decoded.count(path) || !queued.insert(path).second) continue;
        _queue.push_back(path);
    }
    // A file in hand that this request does not name is dropped when it is done.
    _wanted = named;
    if (_queue.empty()) return;
    if (!_worker.joinable()) {
        try {
            _worker = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: every picture is decoded when it is loaded, as without this.
            _queue.clear();
            return;
        }
    }
    _work.notify_one();
}

RefPtr<Image> ImagePrefetcher::take(const std::string& fullPath) {
    std::unique_lock<std::mutex> lock(_mutex);
    _finished.wait(lock, [&] { return _inHand != fullPath; });
    _wanted.erase(fullPath);
    if (auto it = _decoded.find(fullPath); it != _decoded.end()) {
        RefPtr<Image> image = std::move(it->second);
        _decoded.erase(it);
        return image;
    }
    if (auto it = std::find(_queue.begin(), _queue.end(), fullPath); it != _queue.end()) _queue.erase(it);
    return nullptr;
}

void ImagePrefetcher::stop() {
    std::unordered_map<std::string, RefPtr<Image>> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _queue.clear();
        _wanted.clear();
        dropped.swap(_decoded);
    }
    _work.notify_one();
    if (_worker.joinable()) _worker.join();
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = false;
}

void ImagePrefetcher::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(_mutex);
    _finished.wait(lock, [this] { return _queue.empty() && _inHand.empty(); });
}

size_t ImagePrefetcher::getPendingCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _queue.size() + (_inHand.empty() ? 0 : 1) + _decoded.size();
}

void ImagePrefetcher::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _work.wait(lock, [this] { return _stopping || !_queue.empty(); });
        if (_stopping) return;
        _inHand = std::move(_queue.front());
        _queue.pop_front();
        const std::string path = _inHand;
        lock.unlock();

        // The one stretch without the lock: only this thread knows `image` until it is handed
        // over below.
        RefPtr<Image> image = makeRef<Image>();
        if (image->initWithFullPath(path)) image->premultiplyAlpha();

        lock.lock();
        _inHand.clear();
        if (!_stopping && _wanted.count(path)) _decoded[path] = std::move(image);
        _finished.notify_all();
        // A picture no longer wanted is freed here, never having left this thread.
    }
}

}  // namespace kivo
