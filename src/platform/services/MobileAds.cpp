/*
 * Runs rewarded ads as timers and one countdown, all moved forward by MobileAds::tick. loadAd()
 * queues a timer that ends in a loaded ad or a failure; show() puts a loaded ad into the single
 * playing slot and holds game time. tick() then counts down and fires the reward, and the ad ends
 * through pressClose(), or by itself when no draw hook is set. Timers and the slot hold an ad's
 * state only weakly, so dropping the ad silences whatever is pending for it.
 */
#include "platform/services/MobileAds.h"

#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

namespace lapida::services {

// Kept apart from RewardedAd and shared, so that a handler may destroy the ad while one of these
// events is still being invoked.
struct RewardedAd::Impl {
    RewardedAd* owner = nullptr;  // null once the ad is dropped
    std::string unitId;
    bool loading = false;
    bool loaded = false;
    Event<RewardedAd&, const Reward&> earned;
    Event<RewardedAd&> closed;
    Event<RewardedAd&, const AdError&> failedToLoad;
    Event<RewardedAd&, const AdError&> failedToShow;
};

namespace {

using Impl = RewardedAd::Impl;

// Frame steps of 1/60 s do not add up exactly; a timer this close to its end is due.
constexpr double kEpsilon = 1e-6;

// A result that is due in `left` seconds; `message` is used by the two failure kinds only.
struct Timer {
    std::weak_ptr<Impl> ad;
    double left = 0;
    enum class Kind { Load, LoadFail, ShowFail } kind;
    std::string message;
};

// The view is filled once by show(), so a catalog set later does not change the reward of an ad
// already on screen.
struct Playing {
    std::weak_ptr<Impl> ad;
    AdOverlayView view;
};

struct AdsState {
    bool initialized = false;
    std::optional<AdCatalog> catalog;
    std::vector<Timer> timers;  // in the order they were started
    std::optional<Playing> playing;
    std::function<void(const AdOverlayView&)> drawHook;
};

AdsState& state() {
    static AdsState s;
    return s;
}

bool flag(const char* key) {
    return Settings::shared().getInt(key, 0) != 0;
}

// Fires an event of a live ad; the ad's state is held so a handler may drop the ad.
template <class Fire>
void fire(const std::weak_ptr<Impl>& weak, Fire f) {
    std::shared_ptr<Impl> impl = weak.lock();
    // The state can outlive its ad when a handler further up the stack has just dropped it, so the
    // owner is checked as well.
    if (!impl || !impl->owner) return;
    f(*impl, *impl->owner);
}

// A full-screen ad stops the game behind it, menu or run alike, until it goes away.
void holdGameTime(bool held) {
    if (Engine* e = Engine::tryGet()) e->setGameTimeHeld(held);
}

// Ends the show without any event, for an ad that is dropped or a reset. It returns early when
// nothing plays, so the hold on game time is released only by the ad that took it.
void stopPlaying() {
    auto& s = state();
    if (!s.playing) return;
    s.playing.reset();
    holdGameTime(false);
}

void finishPlaying() {
    auto& s = state();
    if (!s.playing) return;
    std::weak_ptr<Impl> ad = s.playing->ad;
    // The slot is emptied and game time released before the closed event, so a handler can show
    // another ad straight away.
    stopPlaying();
    fire(ad, [](Impl& i, RewardedAd& a) { i.closed.invoke(a); });
}

}  // namespace

RewardedAd::RewardedAd(std::string adUnitId) : impl_(std::make_shared<Impl>()) {
    impl_->owner = this;
    impl_->unitId = std::move(adUnitId);
}

RewardedAd::~RewardedAd() {
    // Cleared first, so timers still queued for this ad find no owner and fire nothing.
    impl_->owner = nullptr;
    auto& s = state();
    if (s.playing && s.playing->ad.lock() == impl_) stopPlaying();
}

const std::string& RewardedAd::adUnitId() const {
    return impl_->unitId;
}
bool RewardedAd::isLoaded() const {
    return impl_->loaded;
}
Event<RewardedAd&, const Reward&>& RewardedAd::onUserEarnedReward() {
    return impl_->earned;
}
Event<RewardedAd&>& RewardedAd::onAdClosed() {
    return impl_->closed;
}
Event<RewardedAd&, const AdError&>& RewardedAd::onAdFailedToLoad() {
    return impl_->failedToLoad;
}
Event<RewardedAd&, const AdError&>& RewardedAd::onAdFailedToShow() {
    return impl_->failedToShow;
}

void RewardedAd::loadAd(const AdRequest&) {
    // A repeated call is ignored while the ad is loading or loaded, which keeps it to one load
    // timer at a time.
    if (impl_->loaded || impl_->loading) return;
    impl_->loading = true;
    const AdCatalog& c = MobileAds::catalog();
    // Failures wait the same loadSeconds as good loads; only the kind and message change below.
    Timer t{impl_, c.loadSeconds, Timer::Kind::Load, {}};
    if (!c.find(impl_->unitId)) {
        t.kind = Timer::Kind::LoadFail;
        t.message = "No ad unit '" + impl_->unitId + "'";
    } else if (flag("ads.failLoad")) {
        t.kind = Timer::Kind::LoadFail;
        t.message = "Load failure injected by the setting ads.failLoad";
    }
    state().timers.push_back(std::move(t));
}

void RewardedAd::show() {
    auto& s = state();
    std::string problem;
    if (!impl_->loaded)
        problem = "The ad is not loaded";
    else if (s.playing)
        problem = "Another ad is on screen";
    else if (flag("ads.failShow"))
        problem = "Show failure injected by the setting ads.failShow";
    impl_->loaded = false;  // a loaded ad is used up by a show, also by a failed one
    if (!problem.empty()) {
        // A timer of zero length makes the failure arrive from a later tick() instead of from
        // inside show().
        s.timers.push_back({impl_, 0, Timer::Kind::ShowFail, problem});
        return;
    }
    const AdUnit* unit = MobileAds::catalog().find(impl_->unitId);
    Playing p;
    p.ad = impl_;
    p.view.adUnitId = impl_->unitId;
    // The catalog may have been replaced since the load, so the unit can be gone; the ad then
    // plays with an empty reward type and amount 0.
    p.view.rewardType = unit ? unit->rewardType : "";
    p.view.amount = unit ? unit->amount : 0;
    // The key is tested for presence, so a countdown set to 0 counts as an override and the reward
    // is earned on the first tick that reaches the ad.
    p.view.secondsLeft = Settings::shared().hasKey("ads.countdownSeconds")
                             ? Settings::shared().getFloat("ads.countdownSeconds", 0)
                             : MobileAds::catalog().countdownSeconds;
    s.playing = std::move(p);
    holdGameTime(true);
}

void MobileAds::initialize(std::function<void()> onComplete) {
    state().initialized = true;
    postToMainThread([onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    });
}

bool MobileAds::initialized() {
    return state().initialized;
}

const AdCatalog& MobileAds::catalog() {
    auto& s = state();
    if (!s.catalog) {
        AdCatalog c;
        std::string error;
        if (!AdCatalog::load(Application::assetsDir() / "ads" / "ad-units.json", c, error)) {
            Log::error("ads: " + error);
        }
        // The catalog is stored even when loading failed, so the error is logged once and the file
        // is not tried again until reset().
        s.catalog = std::move(c);
    }
    return *s.catalog;
}

void MobileAds::setCatalog(AdCatalog catalog) {
    state().catalog = std::move(catalog);
}

// Timers run before the countdown, so an ad shown by a timer's handler already loses this call's
// `seconds`.
void MobileAds::tick(double seconds) {
    auto& s = state();
    // Take the due timers out first: their handlers may start new loads.
    std::vector<Timer> due;
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        it->left -= seconds;
        if (it->left <= kEpsilon) {
            due.push_back(std::move(*it));
            it = s.timers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& t : due) {
        fire(t.ad, [&](Impl& i, RewardedAd& a) {
            switch (t.kind) {
                case Timer::Kind::Load:
                    // A good load fires no event; callers see it through isLoaded(). In both load
                    // cases `loading` drops first, so a failure handler can call loadAd() again.
                    i.loading = false;
                    i.loaded = true;
                    break;
                case Timer::Kind::LoadFail:
                    i.loading = false;
                    i.failedToLoad.invoke(a, AdError{t.message});
                    break;
                case Timer::Kind::ShowFail:
                    i.failedToShow.invoke(a, AdError{t.message});
                    break;
            }
        });
    }
    if (!s.playing) return;
    if (s.playing->ad.expired()) {
        stopPlaying();
        return;
    }
    AdOverlayView& v = s.playing->view;
    if (!v.rewardEarned) {
        // With 5 seconds left and ticks of 2, the value goes 3, 1, -1: the third tick earns the
        // reward and the view shows 0.
        v.secondsLeft -= seconds;
        if (v.secondsLeft <= kEpsilon) {
            v.secondsLeft = 0;
            v.rewardEarned = true;
            // Copied out before the event, because a handler that closes or drops the ad destroys
            // the view that `v` refers to.
            Reward r{v.rewardType, v.amount};
            std::weak_ptr<Impl> ad = s.playing->ad;
            fire(ad, [&](Impl& i, RewardedAd& a) { i.earned.invoke(a, r); });
        }
    }
    // The slot is tested again since the reward handler may have emptied it. With a hook and no
    // auto-close, the ad stays up at 0 until pressClose().
    if (s.playing && s.playing->view.rewardEarned && (!s.drawHook || flag("ads.autoClose")))
        finishPlaying();
}

std::optional<AdOverlayView> MobileAds::showing() {
    auto& s = state();
    if (!s.playing) return std::nullopt;
    return s.playing->view;
}

void MobileAds::pressClose() {
    // The observer is told before the ad goes, and only when one is showing. Closing before the
    // countdown ends fires just the closed event.
    if (closeObserver && state().playing) closeObserver();
    finishPlaying();
}

void MobileAds::setDrawHook(std::function<void(const AdOverlayView&)> hook) {
    state().drawHook = std::move(hook);
}

std::function<void(const AdOverlayView&)> MobileAds::drawHook() {
    return state().drawHook;
}

void MobileAds::draw() {
    auto& s = state();
    if (s.playing && s.drawHook) s.drawHook(s.playing->view);
}

void MobileAds::reset() {
    // Comes before the state is replaced, since the filled slot is what tells it to release game
    // time.
    stopPlaying();
    state() = AdsState{};
}

}  // namespace lapida::services
