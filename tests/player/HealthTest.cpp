#include "run/Pull.h"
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
    Collider2D& tagged(const char* tag) {
        GameObject& o = engine.createObject(tag);
        o.setTag(tag);
        auto& c = o.addComponent<CircleCollider2D>();
        c.isTrigger = true;
        return c;
    }
    Collision2D touchBy(GameObject& enemy) {
        Collision2D c{};
        c.gameObject = &enemy;
        return c;
    }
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
    cc->health = 15;
    cc->onCollisionEnter2D(touchBy(z->gameObject()));
    EXPECT_EQ(cc->health, 0) << "never below 0";
    EXPECT_TRUE(cc->intocable);
    EXPECT_TRUE(pull.esqueUsados.empty()) << "a zombie that hurts the character disappears";
    EXPECT_EQ(barWidth(), 0.0f);
    frames(1);
    EXPECT_EQ(sprite->color(), cc->danoColor) << "the blink starts red";
    frames(1);
    // No run controller in this scene: the death loads the end scene and says why.
    EXPECT_FALSE(cc->llamado);
}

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

}  // namespace
}  // namespace lapida
