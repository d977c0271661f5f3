#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"

namespace lapida {
namespace {

class AnimatorTest : public ::testing::Test {
  protected:
    AnimatorTest() {
        Log::setConsoleEnabled(false);
        GameObject& o = engine.createObject("Personaje");
        sr = &o.addComponent<SpriteRenderer>();
        anim = &o.addComponent<Animator>();
        anim->addState("idle", {"idle_0"}, 1);
        anim->addState("walk", {"walk_0", "walk_1", "walk_2", "walk_3"}, 10);
        anim->addState("hit", {"hit_0", "hit_1"}, 10, false);
        anim->bindBool("andar", "walk", "idle");
    }
    ~AnimatorTest() override { Log::setConsoleEnabled(true); }
    // 1/20 s frames: a 10 fps animation advances every second frame.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame(0.05f);
    }
    Engine engine{1};
    SpriteRenderer* sr;
    Animator* anim;
};

TEST_F(AnimatorTest, BoolsSwitchStatesAndFramesAdvanceAtTheirRate) {
    frames(1);
    EXPECT_EQ(anim->currentState(), "idle");
    EXPECT_EQ(sr->sprite(), "idle_0");
    anim->setBool("andar", true);
    EXPECT_EQ(anim->currentState(), "walk");
    EXPECT_TRUE(anim->getBool("andar"));
    frames(1);
    EXPECT_EQ(sr->sprite(), "walk_0");
    frames(1);
    EXPECT_EQ(sr->sprite(), "walk_1");
    frames(6);
    EXPECT_EQ(sr->sprite(), "walk_0") << "loops";
    anim->setBool("andar", true);  // unchanged: keeps running
    frames(2);
    EXPECT_EQ(sr->sprite(), "walk_1");
    anim->play("walk");  // restart
    frames(1);
    EXPECT_EQ(sr->sprite(), "walk_0");

    engine.setTimeScale(0);  // paused: animations hold
    frames(10);
    EXPECT_EQ(sr->sprite(), "walk_0");
    engine.setTimeScale(1);
    anim->setBool("andar", false);
    frames(1);
    EXPECT_EQ(sr->sprite(), "idle_0");
}

TEST_F(AnimatorTest, TriggersPlayOnceAndReturnToWhatTheBoolsAsk) {
    anim->setBool("andar", true);
    frames(1);
    anim->setTrigger("hit");
    frames(1);
    EXPECT_EQ(anim->currentState(), "hit");
    EXPECT_EQ(sr->sprite(), "hit_0");
    anim->setBool("andar", false);  // changes the state to return to, not the one-shot
    EXPECT_EQ(anim->currentState(), "hit");
    frames(2);
    EXPECT_EQ(sr->sprite(), "hit_1");
    frames(2);
    EXPECT_EQ(anim->currentState(), "idle");
    EXPECT_EQ(sr->sprite(), "idle_0");

    // Without a deciding binding, a non-looping state holds its last frame.
    anim->play("hit");
    frames(10);
    EXPECT_TRUE(anim->finished());
    EXPECT_EQ(sr->sprite(), "hit_1");
    anim->play("nope");
    EXPECT_EQ(anim->currentState(), "hit");
}

TEST_F(AnimatorTest, AStateRedefinedWhileShowingPlaysOnWithItsNewFramesAndRate) {
    anim->play("hit");
    frames(1);
    // Made longer, looping and slower while it shows: the frames after its old end, at the
    // new rate, and round again.
    anim->addState("hit", {"hit_0", "hit_1", "hit_2"}, 5, true);
    frames(4);
    EXPECT_EQ(sr->sprite(), "hit_1");
    frames(4);
    EXPECT_EQ(sr->sprite(), "hit_2");
    frames(4);
    EXPECT_EQ(sr->sprite(), "hit_0");
    EXPECT_FALSE(anim->finished());
}

}  // namespace
}  // namespace lapida
