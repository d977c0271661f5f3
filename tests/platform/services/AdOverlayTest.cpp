// The ads stand-in's full-screen page: shown while an ad plays, counting down, closed by its
// control.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/MainThread.h"
#include "platform/log/Log.h"
#include "platform/services/AdOverlay.h"
#include "platform/services/MobileAds.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace lapida::services {
namespace {

TEST(AdOverlay, ShowsThePlayingAdWithItsCountdownAndClosesOnItsControl) {
    Log::setConsoleEnabled(false);
    MobileAds::reset();
    AdCatalog c;
    c.countdownSeconds = 2;
    c.loadSeconds = 0;
    c.units["coins"] = {"coins", "Monedas", 100};
    MobileAds::setCatalog(c);
    {
        // The inner scope destroys the engine and the ad before MobileAds is reset below.
        Engine engine(1);
        AdOverlay& overlay = AdOverlay::install(engine);
        EXPECT_EQ(&AdOverlay::install(engine), &overlay) << "one overlay";
        // Each pass advances the ad service first and the engine second, both by 1/60 s, so the
        // page's frame follows the ad's tick.
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                MobileAds::tick(1.0 / 60);
                engine.runFrame(1.0f / 60);
            }
        };
        RewardedAd ad("coins");
        std::vector<std::string> events;
        ad.onUserEarnedReward().subscribe(
            &events, [&](RewardedAd&, const Reward& r) { events.push_back(r.type); });
        ad.onAdClosed().subscribe(&events, [&](RewardedAd&) { events.push_back("closed"); });
        ad.loadAd();
        frames(2);
        // Loading alone must not open the page; that waits for show().
        EXPECT_FALSE(overlay.panel->activeSelf());
        ad.show();
        frames(1);
        ASSERT_TRUE(overlay.panel->activeSelf());
        EXPECT_EQ(overlay.reward->text(), "100 Monedas");
        EXPECT_EQ(overlay.countdown->text(), "2 s");
        // With the frame above this makes 126 ticks, 2.1 s, which is past the 2 s countdown: the
        // reward has come but the ad is still open.
        frames(125);
        EXPECT_EQ(events, (std::vector<std::string>{"Monedas"}));
        EXPECT_TRUE(overlay.panel->activeSelf())
            << "with the page on screen the player closes the ad";
        // The closed event has to arrive within the click itself, as no frame runs before the
        // check; the panel gets one more frame to hide.
        engine.findIncludingInactive("Close")->getComponent<Button>()->click();
        EXPECT_EQ(events, (std::vector<std::string>{"Monedas", "closed"}));
        frames(1);
        EXPECT_FALSE(overlay.panel->activeSelf());
    }
    MobileAds::reset();
    Log::setConsoleEnabled(true);
}

}  // namespace
}  // namespace lapida::services
