// The character's real body in a headless scene: how far a dash goes, that a bump does not leave
// it drifting, and that long frames do not carry it, or the shots, through a wall.
#include "content/RunTemplates.h"
#include "content/RunValues.h"
#include "enemies/EnemyAmmo.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/Input.h"
#include "player/ControlBala0.h"
#include "player/Movimiento_personaje.h"
#include "support/CombatFixture.h"

namespace lapida::combat_test {
namespace {

class CharacterBodyTest : public CombatTest {
  protected:
    void SetUp() override {
        engine.addSystem(&input);
        Input::setExtraTouches(0);
        engine.build([&] {
            perfil();
            apuntar = &palanca();
            marcador();
            pull = &pools(/*zombies=*/1, 0, /*balas=*/2, 0, /*balasEnemigas=*/2);
            GameObject& movObj = engine.createObject("JoystickMov");
            andar = &movObj.addComponent<DynamicJoystick>();
            andar->setOverride(Vec2{});
            yo = &engine.instantiate(content::personajeTemplate());
            mov = yo->getComponent<Movimiento_personaje>();
            mov->joystickMovObj = &movObj;
            mov->joystickDisObj = &apuntar->gameObject();
        });
        frames(2);
    }
    void TearDown() override { Input::setExtraTouches(0); }
    Vec2 donde() const { return yo->transform().position().xy(); }

    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    FixedJoystick* apuntar = nullptr;
    DynamicJoystick* andar = nullptr;
    Pull* pull = nullptr;
    GameObject* yo = nullptr;
    Movimiento_personaje* mov = nullptr;
};

TEST_F(CharacterBodyTest, ADashGoesAboutTheDistanceItsValueSays) {
    // Two dashes: the first pushes for the starting time, later ones for 0.1 s; both alike here.
    for (int i = 0; i < 2; ++i) {
        const Vec2 antes = donde();
        // The stick held through the dash (the push follows it), a second finger to start it.
        andar->setOverride(Vec2{1, 0});
        Input::setExtraTouches(2);
        frames(1);
        Input::setExtraTouches(0);
        constexpr int kSostenido = 9;  // past the push's 0.1 s
        frames(kSostenido - 1);
        andar->setOverride(Vec2{});
        frames(40);
        // What the walk itself covered while the stick was held is not the dash's.
        const float recorrido =
            donde().x - antes.x - kSostenido * content::run::kVelocidad * kFrame;
        EXPECT_NEAR(recorrido, content::run::kDistanciaDash, 0.3f) << "dash " << i;
    }
}

TEST_F(CharacterBodyTest, ABumpDoesNotLeaveTheCharacterDrifting) {
    auto* rb = yo->getComponent<Rigidbody2D>();
    rb->setVelocity({1.0f, 0.5f});  // what a zombie's touch leaves behind
    frames(30);                      // half a second, both sticks idle
    const Vec2 antes = donde();
    frames(60);
    EXPECT_LT(Vec2::distance(donde(), antes), 0.02f) << "stands still with the sticks idle";
}

TEST_F(CharacterBodyTest, LongFramesDoNotCarryTheCharacterThroughAWall) {
    pared({2, 0}, {0.4f, 8});  // an inner wall, its near face 1.42 units from the character's edge
    frames(1);
    andar->setOverride(Vec2{1, 0});
    for (int i = 0; i < 3; ++i) engine.runFrame(Engine::kMaxDeltaTime);
    andar->setOverride(Vec2{});
    frames(5);
    EXPECT_LT(donde().x, 2.0f - 0.2f) << "stays on its side of the wall";
    EXPECT_GT(donde().x, 1.0f) << "walked up to it";
}

TEST_F(CharacterBodyTest, LongFramesDoNotCarryShotsThroughAWall) {
    pared({-3.5f, 0}, {0.3f, 6});
    frames(1);
    struct Shot {
        const char* name;
        std::function<Pooleable*()> fire;
    };
    const Shot shots[] = {
        {"the character's bullet",
         [&]() -> Pooleable* {
             apuntar->setOverride(Vec2{-1, 0});
             ControlBala0* b = pull->sacarPullBala0({-1.5f, 0, 0}, 180);
             apuntar->setOverride(Vec2{});
             return b;
         }},
        {"an enemy bullet",
         [&]() -> Pooleable* {
             EnemyAmmo* b = pull->sacarPullBalaEnemiga({-1.5f, 0, 0}, 180);
             b->setDir({-1, 0});
             return b;
         }},
    };
    for (const Shot& s : shots) {
        Pooleable* b = s.fire();
        for (int i = 0; i < 3; ++i) engine.runFrame(Engine::kMaxDeltaTime);
        EXPECT_TRUE(b->enLibres) << s.name << " back in its pool at the wall";
    }
}

}  // namespace
}  // namespace lapida::combat_test
