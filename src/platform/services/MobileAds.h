#pragma once
// Stand-in for the mobile ads service (rewarded ads only). An ad loads after a short delay and,
// shown, plays as a full-screen overlay with a countdown: when it runs out the reward of its ad
// unit (assets/ads/ad-units.json) is earned, and the close control ends the ad. Closing before
// the end pays nothing. Everything happens on the main thread, driven by MobileAds::tick once a
// frame; the events of an ad fire from there. While an ad is on screen game time stands still
// (Engine::setGameTimeHeld), as a phone app is stopped behind one; it goes on once the ad closes.
//
// Failures for tests: the local setting "ads.failLoad" (int, non-zero) makes every load fail,
// "ads.failShow" every show; "ads.countdownSeconds" (float) overrides the countdown.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Event.h"
#include "platform/services/AdCatalog.h"

namespace lapida::services {

struct AdRequest {};  // the default request: no extras

struct Reward {
    std::string type;
    double amount = 0;
};

struct AdError {
    std::string message;
    const std::string& getMessage() const { return message; }
};

/// What the overlay shows while an ad plays.
struct AdOverlayView {
    std::string adUnitId;
    std::string rewardType;
    double amount = 0;
    double secondsLeft = 0;  // of the countdown; 0 once the reward is earned
    bool rewardEarned = false;
};

class RewardedAd {
  public:
    /// An ad for `adUnitId`, not loaded. Dropping it ends its events (also mid-show).
    explicit RewardedAd(std::string adUnitId);
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    const std::string& adUnitId() const;
    /// Starts loading; the ad is loaded, or failed-to-load fires, a little later.
    void loadAd(const AdRequest& request = {});
    bool isLoaded() const;
    /// Plays the loaded ad; when it is not loaded (or another ad plays) failed-to-show fires.
    /// An ad plays once.
    void show();

    // The sender is valid until a handler drops the ad.
    Event<RewardedAd&, const Reward&>& onUserEarnedReward();
    Event<RewardedAd&>& onAdClosed();
    Event<RewardedAd&, const AdError&>& onAdFailedToLoad();
    Event<RewardedAd&, const AdError&>& onAdFailedToShow();

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

class MobileAds {
  public:
    /// Initialises the service once; `onComplete` runs later on the main thread.
    static void initialize(std::function<void()> onComplete);
    static bool initialized();

    /// The units and timings (read on first use from the assets folder when never set).
    static const AdCatalog& catalog();
    static void setCatalog(AdCatalog catalog);

    /// Advances loads and the playing ad by `seconds` of real time; fires the due events.
    static void tick(double seconds);
    /// The ad on screen, if any.
    static std::optional<AdOverlayView> showing();
    /// The overlay's close control.
    static void pressClose();
    /// Sees every close of a showing ad (a run's recorder keeps them for its replay).
    static inline void (*closeObserver)() = nullptr;
    /// Draws the overlay; the UI layer sets it. While no hook is set nobody can see or close the
    /// ad, so it closes itself once its reward is earned (also when "ads.autoClose" is set).
    static void setDrawHook(std::function<void(const AdOverlayView&)> hook);
    static std::function<void(const AdOverlayView&)> drawHook();
    /// Calls the draw hook when an ad is on screen (the frame's render step).
    static void draw();

    /// Forgets every ad, timer, the catalog and the draw hook (tests).
    static void reset();
};

}  // namespace lapida::services
