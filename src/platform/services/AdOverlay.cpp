/*
 * Shows the ad that MobileAds reports as playing. The panel is built once and starts hidden; each
 * late update asks for the current view, shows or hides the panel to match, and rewrites the
 * reward and countdown. The close button only passes the press to MobileAds, so the panel goes
 * away on a later update, once no view is reported.
 */
#include "platform/services/AdOverlay.h"

#include <cmath>

#include "platform/services/MobileAds.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida::services {

namespace {

constexpr int kSortingOrder = 10000;  // above every game canvas, so it also takes the presses
AdOverlay* gOverlay = nullptr;

// Whole amounts lose their decimals: 100 gives "100", while 0.5 differs from its rounded value by
// 0.5 and gives "0.50".
std::string amountText(double amount) {
    double whole = std::round(amount);
    char buf[32];
    std::snprintf(buf, sizeof buf, std::fabs(amount - whole) < 1e-9 ? "%.0f" : "%.2f", amount);
    return buf;
}

}  // namespace

AdOverlay& AdOverlay::install(Engine& engine) {
    if (gOverlay) return *gOverlay;
    using ui::Place;
    GameObject& root = ui::makeCanvas(engine, "AdOverlay", kSortingOrder);
    engine.dontDestroyOnLoad(&root);
    auto& overlay = root.addComponent<AdOverlay>();
    GameObject& panel =
        ui::makeImage(root, "Panel", Place::fill(), "", Color{0.05f, 0.05f, 0.08f, 0.96f});
    overlay.panel = &panel;
    overlay.title = ui::makeText(panel, "Title", Place::centre({0, 150}, {900, 90}), "Anuncio", 64)
                        .getComponent<Text>();
    overlay.reward = ui::makeText(panel, "Reward", Place::centre({0, 30}, {900, 70}), "", 40)
                         .getComponent<Text>();
    overlay.countdown = ui::makeText(panel, "Countdown", Place::centre({0, -90}, {600, 80}), "", 48)
                            .getComponent<Text>();
    GameObject& close =
        ui::makeButton(panel, "Close", Place::at({1, 1}, {-60, -60}, {80, 80}), "X", 40);
    close.getComponent<Button>()->onClick.subscribe(overlay, [] { MobileAds::pressClose(); });
    panel.setActive(false);
    // Its presence is what matters: the overlay itself is drawn by the interface layer.
    MobileAds::setDrawHook([](const AdOverlayView&) {});
    gOverlay = &overlay;
    return overlay;
}

void AdOverlay::lateUpdate() {
    auto view = MobileAds::showing();
    if (panel->activeSelf() != view.has_value()) panel->setActive(view.has_value());
    if (!view) return;
    reward->setText(amountText(view->amount) + " " + view->rewardType);
    // Rounding up keeps a started second on screen: 4.2 seconds left reads "5 s", and "0 s" cannot
    // show while time remains.
    countdown->setText(view->rewardEarned
                           ? "Recompensa conseguida"
                           : std::to_string(static_cast<int>(std::ceil(view->secondsLeft))) + " s");
}

// Clearing the pointer lets a later install build a new overlay instead of returning a destroyed
// one.
void AdOverlay::onDestroy() {
    if (gOverlay == this) {
        gOverlay = nullptr;
        MobileAds::setDrawHook(nullptr);
    }
}

}  // namespace lapida::services
