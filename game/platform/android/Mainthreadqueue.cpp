/*
 * Collects tasks in a vector under a mutex and runs them, in posting order, after the lock is
 * released.
 */
#include "game/platform/android/Mainthreadqueue.h"

namespace jni {

Mainthreadqueue& Mainthreadqueue::shared() {
    static Mainthreadqueue queue;
    return queue;
}

void Mainthreadqueue::post(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(_mutex);
    _tasks.push_back(std::move(task));
}

void Mainthreadqueue::drain() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> hold(_mutex);
        // Running tasks under the lock would deadlock one that posts, as std::mutex is not
        // recursive.
        ready.swap(_tasks);
    }
    for (auto& task : ready) task();
}

void Mainthreadqueue::clear() {
    std::lock_guard<std::mutex> hold(_mutex);
    _tasks.clear();
}

}  // namespace jni
