// The ads stand-in: loads, shows with a countdown, rewards per unit, closes, and the failures
// a setting injects.
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/MainThread.h"
#include "platform/services/MobileAds.h"
#include "platform/settings/Settings.h"

namespace lapida::services {
namespace {

// Shares one setup among the ad tests: an ad clock moved by hand through `run`, a small catalogue
// with a half-second load and a three-second countdown, and one list of events. Since all handlers
// append to that list, comparing it whole checks order as well as content.
class MobileAdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setMainThread();
        MobileAds::reset();
        AdCatalog c;
        c.countdownSeconds = 3;
        c.loadSeconds = 0.5;
        c.units["coins"] = {"coins", "Monedas", 100};
        c.units["double"] = {"double", "Duplicador", 2.5};
        MobileAds::setCatalog(c);
        // Settings are shared by the whole process, so an injected failure left by one test would
        // reach the next.
        for (const char* k :
             {"ads.failLoad", "ads.failShow", "ads.countdownSeconds", "ads.autoClose"}) {
            Settings::shared().deleteKey(k);
        }
    }
    // Running the setup again clears what the test left behind: FailuresArriveAsEvents, for one,
    // ends with `ads.failShow` still set to 1.
    void TearDown() override { SetUp(); }

    // Records every event of `ad` in order.
    void watch(RewardedAd& ad) {
        // std::to_string writes six decimals, so an amount of 2.5 is recorded as "2.500000".
        ad.onUserEarnedReward().subscribe(this, [this](RewardedAd&, const Reward& r) {
            events.push_back("reward " + r.type + " " + std::to_string(r.amount));
        });
        ad.onAdClosed().subscribe(this, [this](RewardedAd&) { events.push_back("closed"); });
        ad.onAdFailedToLoad().subscribe(this, [this](RewardedAd&, const AdError& e) {
            events.push_back("load failed: " + e.getMessage());
        });
        ad.onAdFailedToShow().subscribe(this, [this](RewardedAd&, const AdError& e) {
            events.push_back("show failed: " + e.getMessage());
        });
    }
    void run(double seconds, double step = 0.1) {
        // The small slack absorbs rounding in the sum of steps. Ten additions of 0.1 give slightly
        // less than 1, so without it `run(1)` would tick eleven times instead of ten.
        for (double t = 0; t < seconds - 1e-9; t += step) MobileAds::tick(step);
    }
    std::vector<std::string> events;
};

TEST_F(MobileAdsTest, LoadsShowsCountsDownPaysTheUnitsRewardThenCloses) {
    bool initialised = false;
    MobileAds::initialize([&] { initialised = true; });
    // The callback is queued for the main thread, not called inside `initialize`, so it runs only
    // once the queue is drained.
    EXPECT_FALSE(initialised);
    drainMainThreadQueue();
    EXPECT_TRUE(initialised);

    RewardedAd ad("double");
    watch(ad);
    ad.loadAd(AdRequest{});
    EXPECT_FALSE(ad.isLoaded());
    // Five ticks of 0.1 add up to the catalogue's `loadSeconds`.
    run(0.5);
    ASSERT_TRUE(ad.isLoaded());
    std::vector<AdOverlayView> drawn;
    MobileAds::setDrawHook([&](const AdOverlayView& v) { drawn.push_back(v); });
    ad.show();
    EXPECT_FALSE(ad.isLoaded()) << "an ad plays once";
    ASSERT_TRUE(MobileAds::showing());
    MobileAds::draw();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rewardType, "Duplicador");
    EXPECT_DOUBLE_EQ(drawn[0].secondsLeft, 3);
    // 29 ticks leave a tenth of the three seconds, so no reward yet; the two ticks that follow
    // take the countdown past its end.
    run(2.9);
    EXPECT_TRUE(events.empty());
    run(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"reward Duplicador 2.500000"}));
    ASSERT_TRUE(MobileAds::showing()) << "the overlay waits for its close control";
    EXPECT_TRUE(MobileAds::showing()->rewardEarned);
    MobileAds::pressClose();
    EXPECT_EQ(events.back(), "closed");
    EXPECT_FALSE(MobileAds::showing());
}

TEST_F(MobileAdsTest, ClosingEarlyPaysNothingAndWithoutADrawHookTheAdClosesItself) {
    // Even a hook that draws nothing makes the ad wait for `pressClose`.
    MobileAds::setDrawHook([](const AdOverlayView&) {});
    RewardedAd early("coins");
    watch(early);
    early.loadAd();
    run(0.5);
    early.show();
    run(1);
    MobileAds::pressClose();
    // Together with the second before closing, this goes well past the three-second countdown, so
    // a reward still pending would show up in the events.
    run(5);
    EXPECT_EQ(events, (std::vector<std::string>{"closed"}));

    events.clear();
    // With no hook there is nobody to press close, so the same tick run must bring the reward and
    // then the closing, in that order.
    MobileAds::setDrawHook(nullptr);
    RewardedAd headless("coins");
    watch(headless);
    headless.loadAd();
    run(0.5);
    headless.show();
    run(3.1);
    EXPECT_EQ(events, (std::vector<std::string>{"reward Monedas 100.000000", "closed"}));
}

TEST_F(MobileAdsTest, FailuresArriveAsEvents) {
    RewardedAd unknown("no-such-unit");
    watch(unknown);
    unknown.loadAd();
    // The unit is absent from the catalogue, and that is reported as a load failure once the load
    // time has passed.
    run(0.5);
    EXPECT_FALSE(unknown.isLoaded());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("load failed: No ad unit 'no-such-unit'"), std::string::npos);

    events.clear();
    unknown.show();
    EXPECT_TRUE(events.empty()) << "later, not inside the call";
    // A single tick is enough to deliver the failure that `show` left waiting.
    run(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"show failed: The ad is not loaded"}));

    events.clear();
    Settings::shared().setInt("ads.failLoad", 1);
    RewardedAd injected("coins");
    watch(injected);
    injected.loadAd();
    run(0.5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("ads.failLoad"), std::string::npos);

    events.clear();
    // The load failure has to go first: this ad must load properly so that the failure can come
    // from showing it.
    Settings::shared().deleteKey("ads.failLoad");
    Settings::shared().setInt("ads.failShow", 1);
    RewardedAd shy("coins");
    watch(shy);
    shy.loadAd();
    run(0.5);
    ASSERT_TRUE(shy.isLoaded());
    shy.show();
    run(0.1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("show failed"), std::string::npos);
    EXPECT_FALSE(MobileAds::showing());
}

TEST_F(MobileAdsTest, AHandlerMayDropTheAdAndAskForANewOne) {
    // The game's pattern: a failed load immediately replaces the ad and loads again.
    Settings::shared().setInt("ads.failLoad", 1);
    std::unique_ptr<RewardedAd> current;
    int failures = 0;
    // A std::function held by reference lets the handler start the next request itself. Each
    // request assigns `current`, which destroys the previous ad while that ad is still raising its
    // event.
    std::function<void()> request = [&] {
        current = std::make_unique<RewardedAd>("coins");
        current->onAdFailedToLoad().subscribe(this, [&](RewardedAd&, const AdError&) {
            ++failures;
            // The setting is removed before the next request, so three loads fail and the fourth
            // succeeds. Four loads of half a second fit in the two seconds run below.
            if (failures == 3) Settings::shared().deleteKey("ads.failLoad");
            request();  // drops the ad whose event is running
        });
        current->loadAd();
    };
    request();
    run(2);
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(current->isLoaded());

    // Dropping an ad while it plays ends it without events.
    current->onAdClosed().subscribe(this, [&](RewardedAd&) { ++failures; });
    current->show();
    current.reset();
    // Four seconds outlast the whole countdown, so a late reward or closing would have had time to
    // arrive.
    run(4);
    EXPECT_FALSE(MobileAds::showing());
    // The close handler adds to the same counter, so a value still at 3 means no close event came.
    EXPECT_EQ(failures, 3);
}

TEST_F(MobileAdsTest, TheShippedCatalogHasTheGamesRewardTypes) {
    AdCatalog c;
    std::string error;
    ASSERT_TRUE(AdCatalog::load(Application::assetsDir() / "ads" / "ad-units.json", c, error))
        << error;
    // A set folds units that share a reward type, so the test can demand exactly three types while
    // allowing six units or more.
    std::set<std::string> types;
    for (const auto& [id, unit] : c.units) {
        types.insert(unit.rewardType);
        EXPECT_GT(unit.amount, 0) << id;
    }
    EXPECT_EQ(types, (std::set<std::string>{"Vida", "Monedas", "Duplicador"}));
    EXPECT_GE(c.units.size(), 6u) << "the revive unit and five menu units";
}

}  // namespace
}  // namespace lapida::services
