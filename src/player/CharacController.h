#pragma once
// The character's health: damage from touches, enemy bullets and explosions, the blink and the
// short invulnerability after a hit, heals, the shield bubble, and handing the death over.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

namespace lapida {

class Image;
class SpriteRenderer;
class GameObject;
class ControladorNivel1;

class CharacController : public Component {
public:
    float health = 100;
    float danoEsqueleto = 20;
    float danoBala = 10;
    Image* barra = nullptr;
    float maximo = 100;
    bool intocable = false;
    SpriteRenderer* myRend = nullptr;
    Color danoColor{1, 1, 1, 0.35f};
    Color colorNormal{1, 1, 1, 1};
    GameObject* shield = nullptr;
    int shieldTime = 0;
    float timeLeft = 0;
    bool haveShield = false;
    bool shieldDesapareciendo = false;
    int curacionVida = 0;
    int curacionBotiquin = 0;
    bool curacionCompleta = false;
    int vidasParaGanarVida = 0;
    int vidasCogidasActuales = 0;
    ControladorNivel1* controladorNivel = nullptr;
    bool llamado = false;

    void start() override;
    void update() override;
    void onCollisionEnter2D(const Collision2D& c) override;
    void onCollisionStay2D(const Collision2D& c) override;
    void onTriggerEnter2D(Collider2D& other) override;

    void revivir();
    void activateShield();
    void desactivarShield();
    void dibujarBarra();

private:
    void toqueEnemigo(GameObject& enemy, bool conSonido);
    Routine parpadeo();
    Routine parpadeoEscudo();
};

/// On the shield bubble: its strength, worn down by every enemy and bullet that enters it.
class shieldSounds : public Component {
public:
    int shieldMaxLife = 150;
    int shieldLife = 150;
    SpriteRenderer* rendererAux = nullptr;
    Color azul{126, 187, 197, 1};
    CharacController* character = nullptr;

    void onEnable() override;
    void onTriggerEnter2D(Collider2D& other) override;
};

/// On the shield bubble: enemy bullets that reach it go back to their pool.
class Shield : public Component {
public:
    void onTriggerEnter2D(Collider2D& other) override;
    void onCollisionEnter2D(const Collision2D& c) override;
};

/// The shield pick-up: raises the shield on the character that touches it.
class shieldObj : public Component {
public:
    void onTriggerEnter2D(Collider2D& other) override;
};

}  // namespace lapida
