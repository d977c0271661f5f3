#pragma once
// The life orb's movement: while the character is near it runs from point to point inside a
// fixed box of the map; while the character is far it stands still.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace lapida {

class GameObject;

class controladorVida : public Component {
  public:
    Ref<GameObject> perso;
    /// The orb moves only while the character is within this distance.
    int distancia = 4;
    /// Speed factor: world units per second at the orb's first frame rate.
    int velocidad = 3;
    /// Distance moved per frame, fixed at the orb's first frame.
    float speed = 0;
    float velanterior = 0;
    Vec3 dir{};
    bool ir = true;

    /// Where destinations are drawn (world coordinates).
    static constexpr float kMinX = -10.3f, kMaxX = 9.6f, kMinY = -10.4f, kMaxY = 9.3f;

    void start() override;
    void update() override;
    void pausaReloj();
    void reanudar();
};

}  // namespace lapida
