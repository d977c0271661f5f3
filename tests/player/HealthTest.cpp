/*
 * Checks how hits, heals and the shield change the character's health, by calling the collision
 * and trigger handlers directly instead of letting physics find the contacts. Frames are run so
 * that timed parts, such as the blink after a hit and the shield's clock, can advance. The bubble
 * wears down under its own hits and, once spent, ends the character's shield. The flag intocable
 * is up during both the blink and the shield, so a test that lands several separate hits has to
 * wait or clear it in between.
 */
#include "run/Pull.h"
#include "enemies/EnemyAmmo.h"
#include "enemies/ComportamientoEsqueleto.h"
#include "pickups/puntuacionEscena.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "player/CharacController.h"
#include "player/ExplosionBala.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class HealthTest : public testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        GameObject& hb = engine.createObject("Healthbar(Clone)");
        bar = &hb.addComponent<Image>();
        GameObject& pj = engine.createObject("Personaje(Clone)");
        pj.setTag("Player");
        sprite = &pj.addComponent<SpriteRenderer>();
        cc = &pj.addComponent<CharacController>();
        GameObject& bubble = engine.createObject("Shield", &pj);
        bubble.setTag("shield");
        bubbleSprite = &bubble.addComponent<SpriteRenderer>();
        shieldLife = &bubble.addComponent<shieldSounds>();
        shieldLife->rendererAux = bubbleSprite;
        cc->shield = &bubble;
        frames(1);
    }
    // Makes a new object on each call, so a handler that uses up its pick-up cannot spoil the next
    // call.
    Collider2D& tagged(const char* tag) {
        GameObject& o = engine.createObject(tag);
        o.setTag(tag);
        auto& c = o.addComponent<CircleCollider2D>();
        c.isTrigger = true;
        return c;
    }
    // Only the enemy is filled in; the other contact fields stay at their initial values, so this
    // suits handlers that need nothing but who touched.
    Collision2D touchBy(GameObject& enemy) {
        Collision2D c{};
        c.gameObject = &enemy;
        return c;
    }
    // The bar shows health as its horizontal scale, with 100 health at 1: empty is 0 and 105 is
    // 1.05.
    float barWidth() const { return bar->transform().localScale().x; }

    Image* bar = nullptr;
    SpriteRenderer* sprite = nullptr;
    SpriteRenderer* bubbleSprite = nullptr;
    shieldSounds* shieldLife = nullptr;
    CharacController* cc = nullptr;
};

TEST_F(HealthTest, EnemyTouchHurtsBlinksAndSendsTheEnemyBack) {
    engine.createObject("Puntuacion").addComponent<puntuacionEscena>();
    auto& pull = engine.createObject("Pull").addComponent<Pull>();
    pull.esqueleto = {"Esqueleto", [](GameObject& z) {
                          z.setTag("Enemy");
                          z.addComponent<ComportamientoEsqueleto>();
                      }};
    frames(1);
    auto* z = pull.sacarPullEsque({}, 0);
    // A touch costs 20, so 15 would end at -5 without the lower limit.
    cc->health = 15;
    cc->onCollisionEnter2D(touchBy(z->gameObject()));
    EXPECT_EQ(cc->health, 0) << "never below 0";
    EXPECT_TRUE(cc->intocable);
    EXPECT_TRUE(pull.esqueUsados.empty()) << "a zombie that hurts the character disappears";
    EXPECT_EQ(barWidth(), 0.0f);
    frames(1);
    EXPECT_EQ(sprite->color(), cc->danoColor) << "the blink starts red";
    frames(1);
    // No run controller in this scene: the death asks for the end scene, once.
    EXPECT_TRUE(cc->llamado);
}

// The first bullet takes 10 and the second nothing. The blink is then checked on both sides of its
// end, at 1.5 s and at 1.7 s.
TEST_F(HealthTest, BulletsDuringTheBlinkDoNoDamageAndTheBlinkEndsAfter1Point6Seconds) {
    Collider2D& bullet = tagged("EnemyAmmo");
    cc->onTriggerEnter2D(bullet);
    EXPECT_EQ(cc->health, 90);
    cc->onTriggerEnter2D(bullet);
    EXPECT_EQ(cc->health, 90);
    seconds(1.5f);
    EXPECT_TRUE(cc->intocable);
    seconds(0.2f);
    EXPECT_FALSE(cc->intocable);
    EXPECT_EQ(sprite->color(), cc->colorNormal);
}

// Of the 15 points, levels 0, 3 and 8 lose all and the other levels listed lose 7, half without
// the fraction. No frame runs between the cases, so the blink routine cannot advance and clearing
// the flag is enough.
TEST_F(HealthTest, ExplosionDamageDependsOnTheExplosiveBranch) {
    struct Case {
        int ramaE;
        float expected;
    };
    for (Case c : {Case{0, 85}, Case{3, 85}, Case{4, 93}, Case{5, 93}, Case{7, 93}, Case{8, 85}, Case{9, 93}}) {
        dj->RamaE = c.ramaE;
        cc->health = 100;
        cc->intocable = false;
        GameObject& o = engine.createObject("Explosion");
        o.setTag("explosion");
        o.addComponent<ExplosionBala>().danoExplosion = 15;
        auto& col = o.addComponent<CircleCollider2D>();
        cc->onTriggerEnter2D(col);
        EXPECT_EQ(cc->health, c.expected) << "RamaE " << c.ramaE;
    }
}

// With 30 per kit, 50 becomes 80 and then stops at 100 instead of 110; with curacionCompleta one
// kit takes 5 straight to 100. The fifth orb adds 5 to the maximum and sets the orb count back to
// 0, but health stays at 100 until revivir() fills it to 105.
TEST_F(HealthTest, HealsRespectTheMaximumAndOrbsRaiseIt) {
    cc->curacionBotiquin = 30;
    cc->curacionVida = 10;
    cc->health = 50;
    cc->onTriggerEnter2D(tagged("botiquin"));
    EXPECT_EQ(cc->health, 80);
    cc->onTriggerEnter2D(tagged("botiquin"));
    EXPECT_EQ(cc->health, 100);
    cc->health = 5;
    cc->curacionCompleta = true;
    cc->onTriggerEnter2D(tagged("botiquin"));
    EXPECT_EQ(cc->health, 100);

    // Orbs raise the maximum only from branch level 3 (10 orbs) or 4 (5 orbs).
    dj->RamaV = 4;
    cc->vidasParaGanarVida = 5;
    for (int i = 0; i < 5; ++i) cc->onTriggerEnter2D(tagged("vida"));
    EXPECT_EQ(cc->maximo, 105);
    EXPECT_EQ(cc->health, 100) << "health itself is not raised";
    EXPECT_EQ(cc->vidasCogidasActuales, 0);
    cc->revivir();
    EXPECT_NEAR(barWidth(), 1.05f, 1e-5) << "the bar grows past full above 100";
}

// With 3 s of shield, 2.1 s falls in its closing phase and 3.1 s after its end. The second shield
// starts again at 150, and each enemy takes 20: seven leave 10, which turns the bubble red, and
// the eighth breaks it. No frame runs during those hits, so the clock cannot be what ends it.
TEST_F(HealthTest, ShieldBlinksOnlyForTheFirstShieldAndWearsDown) {
    cc->shieldTime = 3;
    cc->activateShield();
    EXPECT_TRUE(cc->intocable);
    EXPECT_TRUE(cc->shield->activeSelf());
    seconds(2.1f);
    EXPECT_TRUE(cc->shieldDesapareciendo);
    seconds(1.0f);
    EXPECT_FALSE(cc->haveShield);
    EXPECT_FALSE(cc->intocable);
    EXPECT_FALSE(cc->shield->activeSelf());

    cc->activateShield();
    Collider2D& enemy = tagged("Enemy");
    for (int i = 0; i < 7; ++i) shieldLife->onTriggerEnter2D(enemy);
    EXPECT_EQ(shieldLife->shieldLife, 10);
    EXPECT_EQ(bubbleSprite->color(), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(cc->haveShield);
    shieldLife->onTriggerEnter2D(enemy);
    EXPECT_FALSE(cc->haveShield);
}


// Hit sequences as a player meets them, each row the health and shield it must leave.
TEST_F(HealthTest, HitSequencesLeaveTheExpectedHealthAndShield) {
    // Toque and Bala go to the character's own handlers, the steps ending in EnEscudo to the
    // bubble's. A direct hit therefore never wears the bubble, which is why the fourth row still
    // expects 150.
    enum Kind { Toque, ToqueSigue, Bala, Escudo, EnemigoEnEscudo, BalaEnEscudo, Espera };
    struct Step {
        Kind kind;
        float secs = 0;
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
        float health;
        bool shieldUp;
        int shieldLife;  // checked when the shield was raised in the row
    };
    auto* pool = &engine.createObject("Pull").addComponent<Pull>();
    pool->balaEnemiga = {"BalaEnemiga", [](GameObject& b) {
                             b.setTag("EnemyAmmo");
                             b.addComponent<CircleCollider2D>().isTrigger = true;
                             b.addComponent<EnemyAmmo>();
                         }};
    pool->esqueleto = {"Esqueleto", [](GameObject& z) {
                           z.setTag("Enemy");
                           z.addComponent<ComportamientoEsqueleto>();
                       }};
    engine.createObject("Puntuacion").addComponent<puntuacionEscena>();
    // Far longer than the 1.7 s waits, so the clock ends a shield only in the row that waits 30.5
    // s.
    cc->shieldTime = 30;
    frames(1);
    Shield& bubbleStop = cc->shield->addComponent<Shield>();
    const std::vector<Row> rows = {
        {"the hurt blink guards against touches", {{Toque}, {ToqueSigue}, {Toque}}, 80, false, 0},
        {"a touch after the blink hurts again", {{Toque}, {Espera, 1.7f}, {Toque}}, 60, false, 0},
        {"bullets during the blink do nothing", {{Bala}, {Bala}}, 90, false, 0},
        {"a shield raised during the blink outlasts it",
         {{Toque}, {Escudo}, {Espera, 1.7f}, {Toque}, {Bala}},
         80, true, 150},
        {"seven enemies then a bullet bring the bubble to exactly 0: it breaks, and that bullet "
         "is not delivered to the character",
         {{Escudo}, {EnemigoEnEscudo}, {EnemigoEnEscudo}, {EnemigoEnEscudo}, {EnemigoEnEscudo},
          {EnemigoEnEscudo}, {EnemigoEnEscudo}, {EnemigoEnEscudo}, {BalaEnEscudo}},
         100, false, 0},
        {"the shield ends with its clock", {{Escudo}, {Espera, 30.5f}, {Toque}}, 80, false, 150},
    };
    for (const Row& row : rows) {
        cc->health = 100;
        // The shield of the previous row goes first, then the routines, so that an old clock or
        // blink cannot act on the next row. A blink stopped halfway no longer lowers intocable
        // itself, so the flag is cleared last by hand.
        cc->desactivarShield();
        cc->stopAllRoutines();
        cc->intocable = false;
        bool raised = false;
        // The last bullet the bubble met: the character's own trigger hears it in the same step.
        EnemyAmmo* enBurbuja = nullptr;
        for (const Step& st : row.steps) {
            switch (st.kind) {
                case Toque:
                case ToqueSigue: {
                    auto* z = pool->sacarPullEsque({}, 0);
                    if (st.kind == Toque) cc->onCollisionEnter2D(touchBy(z->gameObject()));
                    else cc->onCollisionStay2D(touchBy(z->gameObject()));
                    break;
                }
                case Bala: {
                    EnemyAmmo* b = enBurbuja ? enBurbuja : pool->sacarPullBalaEnemiga({}, 0);
                    enBurbuja = nullptr;
                    cc->onTriggerEnter2D(*b->getComponent<Collider2D>());
                    break;
                }
                case Escudo:
                    cc->activateShield();
                    raised = true;
                    break;
                case EnemigoEnEscudo:
                    shieldLife->onTriggerEnter2D(tagged("Enemy"));
                    break;
                // An enemy bullet takes 10 from the bubble: after seven enemies, 150 - 140 - 10 is
                // exactly 0. The same bullet then meets the Shield component and is kept for the
                // character, so the three handlers run in a fixed order.
                case BalaEnEscudo: {
                    EnemyAmmo* b = pool->sacarPullBalaEnemiga({}, 0);
                    Collider2D& col = *b->getComponent<Collider2D>();
                    shieldLife->onTriggerEnter2D(col);
                    bubbleStop.onTriggerEnter2D(col);
                    enBurbuja = b;
                    break;
                }
                case Espera:
                    seconds(st.secs);
                    break;
            }
        }
        // Delivers a bullet still held at the end of the row; without this the row would never
        // show that the character is spared.
        if (enBurbuja) cc->onTriggerEnter2D(*enBurbuja->getComponent<Collider2D>());
        EXPECT_EQ(cc->health, row.health) << row.what;
        EXPECT_EQ(cc->haveShield, row.shieldUp) << row.what;
        // Rows without a shield would otherwise be compared with whatever the row before left in
        // the bubble.
        if (raised) {
            EXPECT_EQ(shieldLife->shieldLife, row.shieldLife) << row.what;
        }
    }
}

// Without a run controller the death asks for the end scene once and says so once, not every
// frame until the scene changes.
TEST_F(HealthTest, ADeathWithoutARunControllerIsHandledOnce) {
    // Health is set to 0 without a hit, so the frames themselves have to notice the death. Five of
    // them give it four chances to repeat the request, and each matching error adds 1 to its
    // count, so anything but 1 fails.
    std::vector<std::string> errors;
    int id = Log::addListener([&](const std::string& m, const std::string&, LogKind k) {
        if (k == LogKind::Error) errors.push_back(m);
    });
    cc->health = 0;
    frames(5);
    // Has to come before the vector goes out of scope, since the listener holds a reference to it.
    Log::removeListener(id);
    int requests = 0, notFound = 0;
    for (const auto& e : errors) {
        requests += e.find("'GameOver'") != std::string::npos;  // the request (no such scene here)
        notFound += e == "SceneManager no encontrado";
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(notFound, 1);
    EXPECT_TRUE(cc->llamado);

}

}  // namespace
}  // namespace lapida
