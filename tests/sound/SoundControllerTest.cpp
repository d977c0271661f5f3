/*
 * Checks how the sound controller scales volumes, follows the horde, pauses and resumes, and gives
 * way to a newer one. Each test builds a controller inside engine.build, drives it through the
 * profile's volume, the enemy pool or its own calls, then reads the sources back. The fixture has
 * already run one frame, so the profile is in place before a controller is made.
 */
#include "run/Pull.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "pickups/puntuacionEscena.h"
#include "platform/audio/AudioSource.h"
#include "sound/gamePlaySoundController.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class SoundTest : public testing::GameFixture {
protected:
    // Call inside build(), so the source list is assigned before the controller wakes. Positions
    // matter: the tests read 0 and 1 as the horde, 2 as a one-shot and 4 as the flamethrower.
    gamePlaySoundController& makeController(float fullVolume) {
        GameObject& o = engine.createObject("Sonidos");
        std::vector<AudioSource*> sources;
        for (int i = 0; i < 11; ++i) {
            auto& s = o.addComponent<AudioSource>();
            s.clip = "shot";
            s.volume = fullVolume;
            s.loop = (i == 0 || i == 1 || i == 4);
            sources.push_back(&s);
        }
        auto& c = o.addComponent<gamePlaySoundController>();
        c.audioSources = sources;
        return c;
    }
};

TEST_F(SoundTest, VolumeFloorAppliesOnChangeNotOnCreation) {
    dj->volumenJuego = 0.05f;
    gamePlaySoundController* c = nullptr;
    engine.build([&] { c = &makeController(0.8f); });
    EXPECT_FLOAT_EQ(c->audioSources[2]->volume, 0.05f * 0.8f);
    EXPECT_FLOAT_EQ(c->audioSources[0]->volume, 0.0f) << "the horde starts silent";
    // The value is unchanged, but arriving as a change it is silenced, where creation gave 0.05 *
    // 0.8 = 0.04.
    dj->changeVolumen(0.05f);
    EXPECT_FLOAT_EQ(c->audioSources[2]->volume, 0.0f);
    // Scaled from the source's full volume, 0.5 * 0.8 = 0.4, so having been at 0 loses nothing.
    dj->changeVolumen(0.5f);
    EXPECT_FLOAT_EQ(c->audioSources[2]->volume, 0.4f);
}

TEST_F(SoundTest, HordeFollowsEnemiesInPlay) {
    engine.addScene("Mapa1", [](Engine& e) {
        e.createObject("Puntuacion").addComponent<puntuacionEscena>();
        auto& pull = e.createObject("Pull").addComponent<Pull>();
        pull.esqueleto = {"Esqueleto", [](GameObject& z) { z.addComponent<ComportamientoEsqueleto>(); }};
        pull.maxNumEsque = 100;
        pull.maxNumRange = 20;
    });
    dj->volumenJuego = 1.0f;
    gamePlaySoundController* c = nullptr;
    engine.build([&] { c = &makeController(1.0f); });
    engine.loadScene("Mapa1");
    frames(2);
    EXPECT_TRUE(c->audioSources[0]->isPlaying());
    EXPECT_TRUE(c->audioSources[1]->isPlaying());
    Pull* pull = engine.findObjectOfType<Pull>();
    ASSERT_NE(pull, nullptr);
    // 30 enemies against the limits set above, 100 + 20 = 120, match the expected 0.25.
    for (int i = 0; i < 30; ++i) pull->sacarPullEsque({}, 0);
    frames(1);
    EXPECT_FLOAT_EQ(c->audioSources[0]->volume, 0.25f);
}

TEST_F(SoundTest, ResumeRestartsTheFlamethrowerOnlyIfItWasPlaying) {
    gamePlaySoundController* c = nullptr;
    engine.build([&] { c = &makeController(1.0f); });
    c->lanzallamas();
    c->pause();
    EXPECT_FALSE(c->audioSources[4]->isPlaying());
    c->resume();
    EXPECT_TRUE(c->audioSources[4]->isPlaying());
    c->pararLanzallamas();
    c->pause();
    c->resume();
    EXPECT_FALSE(c->audioSources[4]->isPlaying());
}

TEST_F(SoundTest, NewestControllerWins) {
    gamePlaySoundController *a = nullptr, *b = nullptr;
    engine.build([&] { a = &makeController(1.0f); });
    // Taken while the first object is alive; it tests false once that object is destroyed, when
    // `a` would dangle.
    Ref<GameObject> first(&a->gameObject());
    engine.build([&] { b = &makeController(1.0f); });
    EXPECT_EQ(gamePlaySoundController::instance, b);
    frames(1);
    EXPECT_FALSE(first) << "the old controller's object goes, with its sources";
}

}  // namespace
}  // namespace lapida
