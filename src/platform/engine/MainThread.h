#pragma once
// Hand-over from worker threads (HTTP, pathfinding, embedded server) to the main thread.
// Game code never locks: workers post a closure, the frame loop runs it at the start of a frame.
#include <functional>

namespace lapida {

/// Thread-safe. Runs `fn` on the main thread at the start of the next frame.
void postToMainThread(std::function<void()> fn);

/// Runs everything posted so far, on the calling (main) thread. Called by the frame loop.
void drainMainThreadQueue();

/// Drops everything posted and not yet run (an engine shutting down).
void clearMainThreadQueue();

/// Marks the calling thread as the main thread (the engine does this when it is made).
void setMainThread();
bool isMainThread();

}  // namespace lapida
