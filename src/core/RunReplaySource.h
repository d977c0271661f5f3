#pragma once
// The replay of the run being played, for the game around the run: the bug reporter attaches it
// to the report of an error logged during a run, so the fault can be played again exactly. The
// run's recorder is the source while it records; without one there is no run replay.
#include <cstdint>
#include <functional>
#include <string>

namespace lapida {

class RunReplaySource {
  public:
    /// Gets the replay file's bytes; empty when there was no run to give one.
    using Delivery = std::function<void(const std::string& replay)>;

    virtual ~RunReplaySource() = default;
    /// A number for the run being recorded (growing, never reused), or 0 when no run is.
    virtual std::uint64_t recordingRun() const = 0;
    /// Calls `done` on the main thread, never from inside this call, with the run's replay up to
    /// the end of the frame in progress (or of the run) and the state hash it reached; that can
    /// take a few frames, as a long run takes a while to pack. Empty when the source went first.
    virtual void requestReplay(Delivery done) = 0;

    /// The source recording now, if any.
    static inline RunReplaySource* active = nullptr;
};

}  // namespace lapida
