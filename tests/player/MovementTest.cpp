/*
 * Feeds a character component with scripted stick values and touch counts, steps the simulated
 * engine, and checks facing, travel, dash charges and the bar that displays them. The fixture
 * builds the two sticks, the bar and the character and runs one frame before each test body. A
 * test then sets an override, runs frames so the component can read it, and looks at the result.
 * The touch count is set through a static call, so it is put back to zero on both sides of a test.
 */
#include "platform/input/Input.h"
#include "platform/input/DynamicJoystick.h"
#include "platform/input/FixedJoystick.h"
#include "platform/ui/Image.h"
#include "platform/physics/Collider2D.h"
#include "player/Movimiento_personaje.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class MovementTest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        GameObject& movObj = engine.createObject("Mov");
        movStick = &movObj.addComponent<DynamicJoystick>();
        GameObject& aimObj = engine.createObject("Aim");
        aimStick = &aimObj.addComponent<FixedJoystick>();
        GameObject& bar = engine.createObject("BarraDashes");
        barImage = &bar.addComponent<Image>();
        GameObject& pj = engine.createObject("Personaje(Clone)");
        mov = &pj.addComponent<Movimiento_personaje>();
        // Speed 4 is the base of later expectations: about 4 units in sixty frames, and 2 inside a
        // slowing zone.
        mov->velocidad = 4;
        mov->tiempoEntreDashes = 0.2f;
        mov->joystickMovObj = &movObj;
        mov->joystickDisObj = &aimObj;
        Input::setExtraTouches(0);
        frames(1);
    }
    void TearDown() override {
        Input::setExtraTouches(0);
        movStick->setOverride(std::nullopt);
        aimStick->setOverride(std::nullopt);
        GameFixture::TearDown();
    }
    float barScale() const { return barImage->transform().localScale().x; }

    DynamicJoystick* movStick = nullptr;
    FixedJoystick* aimStick = nullptr;
    Image* barImage = nullptr;
    Movimiento_personaje* mov = nullptr;
};

TEST_F(MovementTest, FacingFollowsAimElseWalkAndWalkingMovesByPosition) {
    struct Case {
        Vec2 aim, walk;
        float deg;
    };
    // The first case gives the sticks conflicting directions: aim up means 90, walk right would
    // mean 0, so 90 shows that aim wins. The last case has no aim, so walking decides. Down is
    // expected as -90, not 270.
    for (Case c : {Case{{0, 1}, {1, 0}, 90}, Case{{1, 0}, {}, 0}, Case{{-1, 0}, {}, 180}, Case{{0, -1}, {}, -90},
                   Case{{}, {0, 1}, 90}}) {
        aimStick->setOverride(c.aim);
        movStick->setOverride(c.walk);
        frames(1);
        EXPECT_NEAR(mov->transform().rotation(), c.deg, 1e-3);
    }
    // A zero vector holds a stick at rest, while nullopt in TearDown removes the override. The
    // facing left over is 90, so a fall back to 0 would show.
    aimStick->setOverride(Vec2{});
    movStick->setOverride(Vec2{});
    float before = mov->transform().rotation();
    frames(3);
    EXPECT_NEAR(mov->transform().rotation(), before, 1e-4) << "both idle: keeps its facing";
    Vec3 p0 = mov->transform().position();
    movStick->setOverride(Vec2{1, 0});
    frames(60);
    EXPECT_NEAR(mov->transform().position().x - p0.x, 4.0f, 0.1f);
}

TEST_F(MovementTest, SecondFingerDashesOnlyWithTheAimIdleAndChargesComeBack) {
    aimStick->setOverride(Vec2{1, 0});
    Input::setExtraTouches(2);
    frames(2);
    EXPECT_FALSE(mov->prueba) << "no dash while aiming";
    aimStick->setOverride(Vec2{});
    frames(1);  // aim idle this frame, but it was not idle the frame before
    frames(1);
    // The dash may still be running or may already have used its charge, so either sign is
    // accepted.
    EXPECT_TRUE(mov->prueba || mov->contadorDashes < 3);
    Input::setExtraTouches(0);
    frames(20);
    EXPECT_EQ(mov->contadorDashes, 2);
    EXPECT_NEAR(barScale(), 2.0f / 3.0f, 1e-6);
    // Two more dashes empty the bar.
    for (int i = 0; i < 2; ++i) {
        // Two frames of touch start one dash and 25 without touch let it finish, so the count goes
        // 2, 1, 0.
        Input::setExtraTouches(2);
        frames(2);
        Input::setExtraTouches(0);
        frames(25);
    }
    EXPECT_EQ(mov->contadorDashes, 0);
    EXPECT_EQ(barScale(), 0.0f);
    // A request with no charges is dropped at once.
    Input::setExtraTouches(2);
    frames(2);
    EXPECT_FALSE(mov->prueba);
    Input::setExtraTouches(0);
    seconds(4.1f);
    EXPECT_GE(mov->contadorDashes, 1);
    EXPECT_NEAR(barScale(), mov->contadorDashes / 3.0f, 1e-6);
}

TEST_F(MovementTest, SlowingZonesHalveAndAnyExitRestores) {
    GameObject& zone = engine.createObject("Zona");
    zone.setTag("ralentizacion");
    auto& col = zone.addComponent<CircleCollider2D>();
    col.isTrigger = true;
    mov->onTriggerEnter2D(col);
    EXPECT_FLOAT_EQ(mov->velocidad, 2.0f);
    // A second enter and a single exit must give 4. Undoing just one of two halvings would take 1
    // back to 2.
    mov->onTriggerEnter2D(col);
    mov->onTriggerExit2D(col);
    EXPECT_FLOAT_EQ(mov->velocidad, 4.0f) << "leaving one of two overlapping zones restores full speed";
}

TEST_F(MovementTest, InactiveCharacterNeitherMovesNorRecharges) {
    // One charge of three leaves room for a recharge, and 5 seconds is longer than the 4.1 that
    // brought one back above.
    mov->contadorDashes = 1;
    mov->activo = false;
    movStick->setOverride(Vec2{1, 0});
    Vec3 p0 = mov->transform().position();
    seconds(5);
    EXPECT_EQ(mov->transform().position(), p0);
    EXPECT_EQ(mov->contadorDashes, 1);
}

}  // namespace
}  // namespace lapida
