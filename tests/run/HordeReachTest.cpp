// A whole map scene, headless: a character standing still in a corner or beside a wall is
// reached by the horde. (The path grid keeps off the walls, so its last waypoint can lie well
// short of a character pressed against one.)
#include <gtest/gtest.h>

#include <string>

#include "content/Bootstrap.h"
#include "content/Scenes.h"
#include "core/RunStats.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/pathfinding/PathServiceHost.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld2D.h"
#include "platform/physics/PhysicsWorld3D.h"
#include "platform/ui/UiSystem.h"
#include "player/CharacController.h"
#include "run/MenuPausa.h"
#include "run/Pull.h"
#include "support/MapSceneFixture.h"

namespace lapida {
namespace {

struct Sitio {
    const char* scene;
    bool corner;  // false: beside the wall only
};

class HordeReachTest : public testing::MapSceneTest<Sitio, 5> {
  protected:
    void SetUp() override {
        loadMap(::testing::TempDir() + "lapida-horde-reach", GetParam().scene);
        for (int i = 0; i < 3; ++i) engine.runFrame(kFrame);
    }
};

TEST_P(HordeReachTest, ACharacterStandingByAWallIsReached) {
    GameObject* pj = engine.find("Personaje(Clone)");
    ASSERT_NE(pj, nullptr);
    auto* salud = pj->getComponent<CharacController>();
    const float r = pj->getComponent<CircleCollider2D>()->radius;
    const std::uint32_t paredes = layerBit(layers::Wall);

    // Where the character would come to rest walking from the start east until something solid
    // stops it; for a corner, then north until the next.
    Vec2 sitio = pj->transform().position().xy();
    RaycastHit2D este = Physics2D::circleCast(sitio, r, {1, 0}, 100, paredes);
    ASSERT_TRUE(este);
    sitio = sitio + Vec2{este.distance - 0.01f, 0};
    if (GetParam().corner) {
        RaycastHit2D norte = Physics2D::circleCast(sitio, r, {0, 1}, 100, paredes);
        ASSERT_TRUE(norte);
        sitio = sitio + Vec2{0, norte.distance - 0.01f};
    }
    pj->transform().setPosition(Vec3{sitio, 0});

    // Stands there for 100 s (no stick is touched) while the horde fills to its cap; a zombie's
    // touch costs exactly its damage. Touches must still come at the end, when the crowd packed
    // round the spot is at its thickest (a horde that locks up stops reaching within about a
    // minute; one that flows touches again as soon as each hurt blink ends).
    constexpr int kFrames = 60 * 100;
    constexpr int kUltimos = kFrames - 60 * 15;
    int toques = 0;
    int ultimo = -1;
    for (int f = 0; f < kFrames; ++f) {
        salud->health = 1000;
        engine.runFrame(kFrame);
        if (salud->health == 1000 - salud->danoEsqueleto) {
            ++toques;
            ultimo = f;
        }
        pj->transform().setPosition(Vec3{sitio, 0});
    }
    EXPECT_GE(ultimo, kUltimos) << toques << " touches, the last at " << ultimo / 60.0f
                                << " s; the horde stopped reaching the character at (" << sitio.x
                                << ", " << sitio.y << ")";
}

INSTANTIATE_TEST_SUITE_P(Maps, HordeReachTest,
                         ::testing::Values(Sitio{"Mapa1", false}, Sitio{"Mapa1", true},
                                           Sitio{"Mapa2", false}, Sitio{"Mapa2", true},
                                           Sitio{"GameScene", false}, Sitio{"GameScene", true}),
                         [](const auto& info) {
                             return std::string(info.param.scene) +
                                    (info.param.corner ? "_corner" : "_wall");
                         });

}  // namespace
}  // namespace lapida
