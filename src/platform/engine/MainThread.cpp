/*
 * Keeps closures posted by other threads in one queue under a mutex until the main thread takes
 * and runs them.
 */
#include "platform/engine/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace lapida {
namespace {
std::mutex gMutex;
std::vector<std::function<void()>> gQueue;
// Starts as the thread that initialises the program's statics; setMainThread() replaces it.
std::thread::id gMainId = std::this_thread::get_id();
}  // namespace

void postToMainThread(std::function<void()> fn) {
    std::lock_guard lock(gMutex);
    gQueue.push_back(std::move(fn));
}

void drainMainThreadQueue() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(gMutex);
        batch.swap(gQueue);
    }
    // The lock is already released, so a closure may post again without deadlock; what it posts
    // waits for the next drain.
    for (auto& fn : batch) fn();
}

void clearMainThreadQueue() {
    std::lock_guard lock(gMutex);
    gQueue.clear();
}

void setMainThread() { gMainId = std::this_thread::get_id(); }
bool isMainThread() { return std::this_thread::get_id() == gMainId; }

}  // namespace lapida
