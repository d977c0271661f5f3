/*
 * Checks the coin, multiplier, volume and reset rules of the player profile that the shared
 * fixture provides as dj. Each test writes the fields directly, calls the operation and reads the
 * fields back, so a starting state can be chosen freely. Signals are static and are counted
 * through a subscription keyed by the fixture; it captures a local counter and so has to be
 * removed before the test returns.
 */
#include "profile/DatosJugador.h"

#include "platform/settings/Settings.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

using ProfileTest = testing::GameFixture;

TEST_F(ProfileTest, MultiplierArithmetic) {
    struct Case {
        // The count is the number of earned coins that still get the factor. Coins beyond it are
        // added once.
        int grado, cantidad, money;
        int added, cantidadAfter, gradoAfter;
    };
    const Case cases[] = {
        {2, 100, 30, 60, 70, 2},   // all multiplied, count goes down
        {2, 70, 150, 220, 0, 1},   // 2 × 70 + 80, the multiplier ends
        {2, 50, 50, 100, 0, 1},    // equal to what is owed: all multiplied, ends
        {3, 40, 0, 0, 40, 3},      // nothing earned: nothing changes
        {1, 0, 25, 25, 0, 1},      // no multiplier running
        {2, 0, 10, 10, 0, 1},      // a factor without a count is dropped
    };
    for (const Case& c : cases) {
        // A starting balance of 5 shows that coins are added to the balance rather than replacing
        // it. The multiplier is set again for each row because a row can end it.
        dj->monedas = 5;
        dj->gradoMultiplicador = c.grado;
        dj->cantidadMultiplicador = c.cantidad;
        EXPECT_EQ(dj->anadirMonedas(c.money), c.added) << c.grado << "/" << c.cantidad << "/" << c.money;
        EXPECT_EQ(dj->monedas, 5 + c.added);
        EXPECT_EQ(dj->cantidadMultiplicador, c.cantidadAfter);
        EXPECT_EQ(dj->gradoMultiplicador, c.gradoAfter);
    }
}

TEST_F(ProfileTest, CoinOperationsAnnounceAndMultiplierGrantsDoNot) {
    int cambios = 0;
    DatosJugador::Cambio.subscribe(this, [&] { ++cambios; });
    dj->anadirMonedas(10);
    dj->anadirMonedasSimple(5);
    dj->quitarMonedas(3);
    EXPECT_EQ(cambios, 3);
    EXPECT_EQ(dj->monedas, 12);
    // The second grant applies its factor to what is left of the first: 50 coins at 2 and 30 at 3
    // become 80 at 3.
    dj->anadirMultiplicador(50, 2);
    dj->anadirMultiplicador(30, 3);
    EXPECT_EQ(cambios, 3);
    EXPECT_EQ(dj->cantidadMultiplicador, 80) << "counts add up";
    EXPECT_EQ(dj->gradoMultiplicador, 3) << "the factor is replaced";
    EXPECT_EQ(dj->anadirMonedasSimple(7), 7);
    EXPECT_EQ(dj->cantidadMultiplicador, 80) << "simple coins leave the multiplier alone";
    DatosJugador::Cambio.unsubscribe(this);
}

TEST_F(ProfileTest, TieneMultiNeedsBothACountAndAFactor) {
    dj->gradoMultiplicador = 2;
    dj->cantidadMultiplicador = 0;
    EXPECT_FALSE(dj->tieneMulti());
    dj->gradoMultiplicador = 1;
    // A factor of 1 changes nothing, so it does not count as a multiplier even with coins left.
    dj->cantidadMultiplicador = 50;
    EXPECT_FALSE(dj->tieneMulti());
    dj->gradoMultiplicador = 2;
    EXPECT_TRUE(dj->tieneMulti());
}

TEST_F(ProfileTest, VolumeFloorAndStorage) {
    int cambios = 0;
    DatosJugador::NuevoCambioVolumen.subscribe(this, [&] { ++cambios; });
    // Below 0.1 the volume becomes 0, while 0.1 itself is kept. The fallback of -1 tells a missing
    // key from a stored zero, and both calls must announce, the floored one too.
    dj->CambiarVolumen2(0.09f);
    EXPECT_EQ(dj->volumenJuego, 0.0f);
    EXPECT_EQ(Settings::shared().getFloat("volumen", -1), 0.0f);
    dj->CambiarVolumen2(0.1f);
    EXPECT_FLOAT_EQ(dj->volumenJuego, 0.1f);
    EXPECT_FLOAT_EQ(Settings::shared().getFloat("volumen", -1), 0.1f);
    EXPECT_EQ(cambios, 2);
    DatosJugador::NuevoCambioVolumen.unsubscribe(this);
    // The settings are shared, so the key is removed to keep it from later tests.
    Settings::shared().deleteKey("volumen");
}

TEST_F(ProfileTest, NewPlayerResetsProgressButKeepsNameLinkAndVolume) {
    // Every field starts away from its reset value, so one that was skipped would show.
    dj->monedas = 900;
    dj->RamaE = 7;
    dj->firstGame = false;
    dj->map2_Time = 80;
    dj->username = "Ana";
    dj->linkedToGoogle = true;
    dj->volumenJuego = 0.4f;
    int tareas = 0;
    DatosJugador::NewTaskDone.subscribe(this, [&] { ++tareas; });
    dj->setNewPlayer();
    DatosJugador::NewTaskDone.unsubscribe(this);
    EXPECT_EQ(dj->monedas, 0);
    EXPECT_EQ(dj->RamaE, 0);
    EXPECT_TRUE(dj->firstGame);
    EXPECT_EQ(dj->map2_Time, 0);
    EXPECT_EQ(dj->username, "Ana");
    EXPECT_TRUE(dj->linkedToGoogle);
    EXPECT_FLOAT_EQ(dj->volumenJuego, 0.4f);
    EXPECT_EQ(tareas, 1);
}

TEST_F(ProfileTest, VolumeDefaultsToOneWithoutAStoredValue) {
    Settings::shared().deleteKey("volumen");
    GameObject& o = engine.createObject("Otro");
    auto& other = o.addComponent<DatosJugador>();
    // The 0.3 is written before the first frame; reading 1.0 afterwards proves that starting up
    // overwrites it.
    other.volumenJuego = 0.3f;
    frames(1);
    EXPECT_FLOAT_EQ(other.volumenJuego, 1.0f);
}

}  // namespace
}  // namespace lapida
