// The upgrade tree: every state code's purchases, what a purchase charges and saves, the button
// colours and the price labels.
#include "profile/ControladorTienda.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/DatosJugador.h"
#include "profile/ObtencionDatosTienda.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

using M = Mejoras;

// The whole transition table: every (upgrade, state) pair that buys, and what it leads to.
struct Transicion {
    M mejora;
    // State codes before and after the purchase; a code stands for a set of owned upgrades, not
    // for a count.
    int antes, despues;
};
// B, L and Es share one shape: 2 and 3 each hold one middle upgrade, 5 holds both, and 4 is
// complete. In E, the codes 2, 3 and 4 hold one of E2, E3 and E4; 8 is E2 with E3, 6 is E2 with
// E4, 7 is E3 with E4, 9 is all three and 5 is complete. R, V and Bom are plain chains.
const std::vector<Transicion> kCompras = {
    {M::B1, 0, 1}, {M::B2, 1, 2}, {M::B2, 3, 5}, {M::B3, 1, 3}, {M::B3, 2, 5}, {M::B4, 5, 4},
    {M::L1, 0, 1}, {M::L2, 1, 2}, {M::L2, 3, 5}, {M::L3, 1, 3}, {M::L3, 2, 5}, {M::L4, 5, 4},
    {M::Es1, 0, 1}, {M::Es2, 1, 2}, {M::Es2, 3, 5}, {M::Es3, 1, 3}, {M::Es3, 2, 5}, {M::Es4, 5, 4},
    {M::E1, 0, 1}, {M::E2, 1, 2}, {M::E2, 3, 8}, {M::E2, 4, 6}, {M::E2, 7, 9},
    {M::E3, 1, 3}, {M::E3, 2, 8}, {M::E3, 4, 7}, {M::E3, 6, 9},
    {M::E4, 1, 4}, {M::E4, 2, 6}, {M::E4, 3, 7}, {M::E4, 8, 9}, {M::E5, 9, 5},
    {M::R1, 0, 1}, {M::R2, 1, 2},
    {M::V1, 0, 1}, {M::V2, 1, 2}, {M::V3, 2, 3}, {M::V4, 3, 4},
    {M::Bom1, 0, 1}, {M::Bom2, 1, 2}, {M::Bom3, 2, 3},
};

TEST(ReglasMejorasTest, TheTransitionTableAndNothingElse) {
    // Every upgrade against every code from -1 to 10: it buys exactly where the table says.
    for (int i = 0; i < kNumMejoras; ++i) {
        M m = static_cast<M>(i);
        // The codes in the table run from 0 to 9, so -1 and 10 probe just outside both ends, where
        // nothing may be bought.
        for (int codigo = -1; codigo <= 10; ++codigo) {
            std::optional<int> esperado;
            for (const Transicion& t : kCompras)
                if (t.mejora == m && t.antes == codigo) esperado = t.despues;
            // Both functions are held to the same expected value, so the yes-or-no answer cannot
            // drift from the transition it stands for.
            EXPECT_EQ(codigoTrasCompra(m, codigo), esperado) << nombre(m) << " in state " << codigo;
            EXPECT_EQ(comprable(m, codigo), esperado.has_value()) << nombre(m) << " in state " << codigo;
        }
    }
}

TEST(ReglasMejorasTest, EitherOrderAndTheLastUpgrades) {
    auto tras = [](std::initializer_list<M> compras) {
        int codigo = 0;
        // A refused purchase turns the code into -99, which no row of the table starts from, so a
        // refusal midway cannot end on a valid code.
        for (M m : compras) codigo = codigoTrasCompra(m, codigo).value_or(-99);
        return codigo;
    };
    EXPECT_EQ(tras({M::B1, M::B2, M::B3}), 5);
    EXPECT_EQ(tras({M::B1, M::B3, M::B2}), 5);
    EXPECT_EQ(tras({M::B1, M::B3, M::B2, M::B4}), 4);
    // The codes go 0, 1, 4, 7, 9, 5: the three middle upgrades may come in another order than
    // their numbers, but E5 needs all of them.
    EXPECT_EQ(tras({M::E1, M::E4, M::E3, M::E2, M::E5}), 5);
    EXPECT_TRUE(comprable(M::E4, 8));
    EXPECT_FALSE(comprable(M::E4, 5)) << "owned in the complete branch";
    for (int codigo : {0, 1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_FALSE(comprable(M::E5, codigo)) << codigo;
    EXPECT_TRUE(comprable(M::E5, 9));
    // Code 5 is the complete branch in E but "all but the last" in B.
    EXPECT_TRUE(poseida(M::E5, 5));
    EXPECT_FALSE(poseida(M::B4, 5));
    // The entries with index 0 name no upgrade, so they are refused even in the starting state.
    for (M cero : {M::B0, M::E0, M::R0, M::Bom0}) EXPECT_FALSE(comprable(cero, 0));
    EXPECT_EQ(mejoraPorNombre("Es2"), M::Es2);
    EXPECT_EQ(mejoraPorNombre("es2"), std::nullopt);
    EXPECT_EQ(ramaDe(M::Bom3), Rama::Bom);
    EXPECT_EQ(indiceEnRama(M::Bom3), 3);
}

// A shop with its buttons and labels, a profile and a table of prices (100 × the upgrade's
// position in the enumeration, so every price differs).
class ControladorTiendaTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        for (int i = 0; i < kNumMejoras; ++i) {
            M m = static_cast<M>(i);
            // Index 0 entries get no row. The price is the first cell, kept as text like the rest
            // of the row.
            if (indiceEnRama(m) > 0) tabla[std::string(nombre(m))] = {std::to_string(precio(m)), "0", "0", "x"};
        }
        // The shop reads this fixture's own table through a static pointer, so a test can edit
        // tabla and see the effect. TearDown must clear the pointer before the table is destroyed.
        ControladorTienda::tablaFija = &tabla;
        GameObject& o = engine.createObject("ControladorTienda");
        tienda = &o.addComponent<ControladorTienda>();
        for (Rama r : kRamas) {
            // Upgrades count from 1 but the lists from 0, so upgrade k sits at k - 1; colorDe and
            // etiqueta rely on this push order.
            for (int k = 1; k <= numMejoras(r); ++k) {
                GameObject& b = engine.createObject(std::string(nombre(mejoraDe(r, k))));
                b.addComponent<Image>();
                tienda->botones(r).push_back(&b.addComponent<Button>());
                tienda->textos(r).push_back(&engine.createObject("Precio").addComponent<Text>());
            }
        }
        // The hook captures nothing, so it records into the static list. It copies the values at
        // the moment of saving, which shows whether coins and code had already changed by then.
        DatosJugador::saveHook = [](DatosJugador& d) { guardados().push_back({d.monedas, d.RamaB, d.RamaE}); };
        // The list is a function-local static and survives from one test to the next, so it starts
        // empty here.
        guardados().clear();
        frames(1);
    }
    void TearDown() override {
        DatosJugador::saveHook = nullptr;
        ControladorTienda::tablaFija = nullptr;
        GameFixture::TearDown();
    }
    static int precio(M m) { return 100 * static_cast<int>(m); }
    Color colorDe(M m) {
        Button* b = tienda->botones(ramaDe(m))[indiceEnRama(m) - 1].get();
        return b->getComponent<Image>()->color();
    }
    Text& etiqueta(M m) { return *tienda->textos(ramaDe(m))[indiceEnRama(m) - 1]; }
    struct Guardado {
        int monedas, RamaB, RamaE;
        bool operator==(const Guardado&) const = default;
    };
    static std::vector<Guardado>& guardados() {
        static std::vector<Guardado> g;
        return g;
    }

    TablaTienda tabla;
    ControladorTienda* tienda = nullptr;
};

TEST_F(ControladorTiendaTest, ExactCoinsBuyAndTheSaveCarriesCoinsAndCode) {
    dj->monedas = precio(M::B1);
    tienda->comprar(M::B1);
    EXPECT_EQ(dj->RamaB, 1);
    EXPECT_EQ(dj->monedas, 0);
    ASSERT_EQ(guardados().size(), 1u);
    // The save must already hold both effects: coins down to 0 and branch B at code 1. A save made
    // before either change would record other numbers.
    EXPECT_EQ(guardados()[0], (Guardado{0, 1, 0}));
}

TEST_F(ControladorTiendaTest, RefusedPurchasesCostNothing) {
    struct Caso {
        const char* por;
        M mejora;
        int RamaE, monedas;
    };
    // Each case has one reason to fail. E2 is open at code 1 but a coin is missing; the others
    // have plenty of coins, but 5 already includes E4, 8 still lacks E4 for E5, and E0 is no
    // upgrade.
    for (const Caso& c : {Caso{"one coin short", M::E2, 1, precio(M::E2) - 1},
                          Caso{"already owned", M::E4, 5, 100000},
                          Caso{"prerequisite missing", M::E5, 8, 100000},
                          Caso{"a value that stands for nothing", M::E0, 0, 100000}}) {
        dj->RamaE = c.RamaE;
        dj->monedas = c.monedas;
        guardados().clear();
        tienda->comprar(c.mejora);
        EXPECT_EQ(dj->RamaE, c.RamaE) << c.por;
        EXPECT_EQ(dj->monedas, c.monedas) << c.por;
        EXPECT_TRUE(guardados().empty()) << c.por;
    }
    // The 100000 coins of the last case remain and code 1 allows E2, so the missing row is the
    // sole obstacle.
    tabla.erase("E2");
    dj->RamaE = 1;
    tienda->comprar(M::E2);
    EXPECT_EQ(dj->RamaE, 1) << "no price row: nothing bought";
    EXPECT_EQ(dj->monedas, 100000);
}

TEST_F(ControladorTiendaTest, BadPriceCellStopsBeforeAnythingIsCharged) {
    tabla["B1"][0] = "mil";
    dj->monedas = 5000;
    // The error count is compared with its value just before the purchase, so earlier messages do
    // not matter.
    const int errores = Log::errorCount();
    tienda->comprar(M::B1);
    EXPECT_EQ(dj->RamaB, 0);
    EXPECT_EQ(dj->monedas, 5000);
    EXPECT_EQ(Log::errorCount(), errores + 1);
}

TEST_F(ControladorTiendaTest, ButtonColoursFollowTheCodes) {
    // B at 3 owns B1 and B3, so B2 is open and B4 waits for code 5. E at 8 lacks E4, the one step
    // before E5. V at 4 is complete, and R stays at its starting code, with just R1 open.
    dj->RamaB = 3;
    dj->RamaE = 8;
    dj->RamaV = 4;
    tienda->actualizarBotones();
    const Color c = tienda->comprado, d = tienda->disponible, n = tienda->noDisponible;
    EXPECT_EQ(colorDe(M::B1), c);
    EXPECT_EQ(colorDe(M::B2), d);
    EXPECT_EQ(colorDe(M::B3), c);
    EXPECT_EQ(colorDe(M::B4), n);
    for (M m : {M::E1, M::E2, M::E3}) EXPECT_EQ(colorDe(m), c);
    EXPECT_EQ(colorDe(M::E4), d);
    EXPECT_EQ(colorDe(M::E5), n);
    for (M m : {M::V1, M::V4}) EXPECT_EQ(colorDe(m), c);
    EXPECT_EQ(colorDe(M::R1), d);
    EXPECT_EQ(colorDe(M::R2), n);
    EXPECT_EQ(c, color8(0, 163, 108));

    // An unknown code leaves its branch as it was.
    dj->RamaB = 6;
    tienda->actualizarBotones();
    EXPECT_EQ(colorDe(M::B1), c);
    EXPECT_EQ(colorDe(M::B2), d);
}

TEST_F(ControladorTiendaTest, PriceLabels) {
    tabla["Es3"][0] = "0450";
    tabla.erase("Es4");
    tienda->setearInterfaz(Rama::Es);
    EXPECT_EQ(etiqueta(M::Es1).text(), std::to_string(precio(M::Es1)));
    EXPECT_EQ(etiqueta(M::Es3).text(), "450") << "leading zeros dropped";
    EXPECT_EQ(etiqueta(M::Es4).text(), "fallo en datos");

    // Ninguna touches neither labels nor colours.
    etiqueta(M::B1).setText("antes");
    // Red is none of the three shop colours, so it reveals any repaint, here and after the bad
    // cell below.
    tienda->botones(Rama::B)[0]->getComponent<Image>()->setColor(Color::red());
    tienda->setearInterfaz(Rama::Ninguna);
    EXPECT_EQ(etiqueta(M::B1).text(), "antes");
    EXPECT_EQ(colorDe(M::B1), Color::red());

    // A bad cell stops the filling there, and the recolouring of that call.
    tabla["B2"][0] = "x";
    // B1 is filled, B2 fails to parse, B3 keeps its empty text and the colours stay red.
    // Recolouring therefore depends on all the labels of the branch being filled first.
    tienda->setearInterfaz(Rama::B);
    EXPECT_EQ(etiqueta(M::B1).text(), std::to_string(precio(M::B1)));
    EXPECT_EQ(etiqueta(M::B3).text(), "");
    EXPECT_EQ(colorDe(M::B1), Color::red());
}

TEST_F(ControladorTiendaTest, ATableThatArrivesLateFillsThePrices) {
    ControladorTienda::tablaFija = nullptr;  // no table yet
    tienda->setearInterfaz(Rama::R);
    EXPECT_EQ(etiqueta(M::R2).text(), "fallo en datos");
    ControladorTienda::tablaFija = &tabla;
    // The signal alone must refill the labels; the test does not call setearInterfaz a second
    // time.
    ObtencionDatosTienda::NewTaskDone.invoke();
    EXPECT_EQ(etiqueta(M::R2).text(), std::to_string(precio(M::R2)));
}

TEST_F(ControladorTiendaTest, EachNewCopyReplacesTheLiveOne) {
    EXPECT_EQ(ControladorTienda::Instance, tienda);
    GameObject* viejo = &tienda->gameObject();
    // The Ref turns false once the object is destroyed. The raw pointers, tienda included, must
    // not be followed after the next frame.
    Ref<GameObject> refViejo(viejo);
    auto& nuevo = engine.createObject("ControladorTienda").addComponent<ControladorTienda>();
    frames(1);
    EXPECT_EQ(ControladorTienda::Instance, &nuevo);
    EXPECT_FALSE(refViejo) << "the older copy's object is gone";
    // The button is given no shop, so its purchase has to reach the live one. The new copy has
    // empty button and label lists, and buying must work without them.
    BotonesMejoras& boton = engine.createObject("Boton").addComponent<BotonesMejoras>();
    boton.mejora = M::R1;
    dj->monedas = precio(M::R1);
    boton.actuar();
    EXPECT_EQ(dj->RamaR, 1);
}

}  // namespace
}  // namespace lapida
