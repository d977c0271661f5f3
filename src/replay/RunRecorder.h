#pragma once
// Records every run (a map scene, from its build to its end) as a replay, or plays one back.
// Recording: at the start of each frame, after the input, the interface and the bot, it takes
// what the run will read this frame (both sticks, quantized, and given back to the run so it
// reads exactly what is stored; the finger count; the back key; the buttons pressed; an ad
// closed) and the
// frame's length; when the run ends it keeps the replay (--record FILE gets the first run, the
// data folder's "replays" keeps the last 20). Replaying: the same inputs go back in at the same
// points, from the same random state and profile, and the run ends with the same state hash.
// While it records it is the RunReplaySource: asked during a frame, it takes the run so far at
// the start of the next one (or at the run's end), ending on the state that frame left, and
// hands it over packed a few frames later (packing is done beside the game).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "core/RunReplaySource.h"
#include "platform/engine/Engine.h"
#include "replay/Replay.h"

namespace lapida {

class Button;
namespace services {
struct AdOverlayView;
}

class RunRecorder : public EngineSystem, public RunReplaySource {
  public:
    enum class Mode { Record, Replay };
    /// Record: `file` (may be empty) gets the first run; `keepDir` (may be empty) the last 20.
    RunRecorder(Engine& engine, std::filesystem::path file, std::filesystem::path keepDir);
    /// Replay: plays `replay` in the first map scene named `replay.scene`.
    RunRecorder(Engine& engine, Replay replay);
    ~RunRecorder() override;

    void frameStart() override;
    void frameEnd() override;
    void sceneUnloading() override;

    /// Replay: every frame was fed (or the run ended); the frame loop stops.
    bool finished() const { return finished_; }
    /// Ends a recording cut short (the program stops mid-run) and keeps it.
    void stop();

    /// The first run's final state hash, frames and seconds of game time, once it has ended.
    std::optional<std::uint64_t> stateHash() const { return firstHash_; }
    long long runFrames() const { return firstFrames_; }
    double runSeconds() const { return firstSeconds_; }
    /// The dt the next frame must run with in a replay (the recorded one), else `fallback`.
    float nextDt(float fallback) const;

    /// Recording: the encoded replay of the last run that ended (empty before one did), and of
    /// the one that ended last in any recorder (the end of a run sends it with its record).
    const std::string& lastReplay() const { return lastEncoded_; }
    static std::string lastRecordedRun();

    /// What a tuning table hashes to (a replay notes which table its run saw).
    static std::uint64_t tuningHash();

    std::uint64_t recordingRun() const override {
        return mode_ == Mode::Record && inRun_ ? runNumber_ : 0;
    }
    void requestReplay(Delivery done) override { requests_.push_back(std::move(done)); }

  private:
    void onSceneBuilding(const SceneInfo& info);
    void beginRun();
    void endRun();
    void keep(const std::string& encoded, const std::string& scene);
    void deliver(const std::string& replay);
    static void observeClick(Button& b);

    Engine& engine_;
    Mode mode_;
    std::filesystem::path file_, keepDir_;
    bool inRun_ = false;
    bool finished_ = false;
    Replay current_;        // being recorded, or being played
    std::size_t next_ = 0;  // replay: the frame to feed next
    double runStart_ = 0;
    long long runStartFrame_ = 0;
    std::optional<std::uint64_t> firstHash_;
    long long firstFrames_ = 0;
    double firstSeconds_ = 0;
    std::string lastEncoded_;
    std::vector<std::string> clicks_;  // pressed since the last frame was taken
    std::function<void(const services::AdOverlayView&)> savedAdHook_;  // replay: the game's own
    bool adClosed_ = false;
    std::optional<Vec2> setMove_, setAim_;
    std::uint64_t runNumber_ = 0;
    std::vector<Delivery> requests_;           // replays asked for during this frame
    std::vector<std::future<void>> encoders_;  // replays being packed for those who asked
    static RunRecorder* current;
};

}  // namespace lapida
