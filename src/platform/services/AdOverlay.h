#pragma once
// The full-screen face of the ads stand-in: while an ad plays, a dark page over everything with
// the ad's reward, its countdown and a close control ("X"), on a canvas above every other and
// kept across scene loads. Closing before the countdown ends pays nothing.
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace lapida {
class Text;
class GameObject;
}  // namespace lapida

namespace lapida::services {

class AdOverlay : public Component {
  public:
    /// Makes the overlay (once) and tells the ads stand-in that someone can see and close its
    /// ads, so they no longer close by themselves. Windowed runs call it; headless runs leave
    /// the ads closing on their own.
    static AdOverlay& install(Engine& engine);

    void lateUpdate() override;
    void onDestroy() override;

    GameObject* panel = nullptr;
    Text* title = nullptr;
    Text* reward = nullptr;
    Text* countdown = nullptr;
};

}  // namespace lapida::services
