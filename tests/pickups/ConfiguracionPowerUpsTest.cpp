/*
 * Checks how owned upgrade levels and the shop table become the item configuration, and how
 * weights become a draw. calcularConfiguracion picks a table row for each branch level and fills
 * in enabled flags, weights and optional strengths, stopping at the first bad cell with what it
 * has written so far. acumular then turns the weights into running sums, and buscarIndice finds
 * the item for a drawn number by halving the range. The tests use a numbered table, so a wrong row
 * shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include "pickups/ConfiguracionPowerUps.h"

namespace lapida {
namespace {

using namespace items;

// Every row of the tree, with weight 100 + n and strength n so that each row is told apart.
TablaTienda tablaNumerada() {
    TablaTienda t;
    // n follows the list order: B1 gets weight 101 and strength 1, E1 is fifth and gets 105 and 5,
    // V4 is last with 123 and 23. Inserting a key shifts the later numbers, but peso() and
    // fuerza() read the same table and follow.
    int n = 1;
    for (const char* k :
         {"B1", "B2", "B3", "B4",  "E1",  "E2",  "E3",  "E4", "E5", "L1", "L2", "L3",
          "L4", "R1", "R2", "Es1", "Es2", "Es3", "Es4", "V1", "V2", "V3", "V4"}) {
        t[k] = {"500", std::to_string(100 + n), std::to_string(n), "xx"};
        ++n;
    }
    // Bombs put three weights in one cell, separated by asterisks, and the double quotes are part
    // of the cell's text.
    t["Bom1"] = {"900", "\"10*5*2\"", "0", "m1"};
    t["Bom2"] = {"900", "\"20*15*12\"", "0", "m2"};
    return t;
}

// Cell 1 is the weight and cell 2, read by fuerza(), the strength. An unknown key throws from
// at(), so a typing error in a case cannot pass unnoticed.
int peso(const char* clave) {
    return std::stoi(tablaNumerada().at(clave)[1]);
}
int fuerza(const char* clave) {
    return std::stoi(tablaNumerada().at(clave)[2]);
}

TEST(ConfiguracionPowerUps, NothingOwnedNothingEnabled) {
    const auto c = calcularConfiguracion({}, tablaNumerada());
    // Owning nothing is not a fault: the configuration is complete, only empty.
    EXPECT_TRUE(c.completa);
    for (int i = 0; i < NUMOBJ; ++i) {
        EXPECT_FALSE(c.activos[i]);
        EXPECT_EQ(c.posibilidadesObjetos[i], 0);
    }
    // These are optionals, so the condition asks whether a strength was given, not whether it is
    // zero.
    EXPECT_FALSE(c.shieldTime || c.tiempoReloj || c.maxCombustible || c.curacionBotiquin ||
                 c.curacionVida || c.maxBalasExplo);
}

TEST(ConfiguracionPowerUps, RowChosenByBranchLevel) {
    struct Caso {
        NivelesMejoras niveles;
        int item;
        const char* filaPeso;    // nullptr: enabled, weight 0
        const char* filaFuerza;  // nullptr: strength not given
    };
    // The level is not always the row number. Es level 5 still uses Es4 and level 6 has no row. In
    // the E branch, level 6 goes back to E2 and level 7 to E3, while levels 8 and 9 take the
    // weight of E2 (106) with the strength of E3 (7).
    const Caso casos[] = {
        {{.RamaEs = 1}, Escudo, "Es1", "Es1"},
        {{.RamaEs = 3}, Escudo, "Es3", "Es3"},
        {{.RamaEs = 4}, Escudo, "Es4", "Es4"},
        {{.RamaEs = 5}, Escudo, "Es4", "Es4"},
        {{.RamaEs = 6}, Escudo, nullptr, nullptr},
        {{.RamaR = 2}, Reloj, "R2", "R2"},
        {{.RamaR = 3}, Reloj, nullptr, nullptr},
        {{.RamaL = 2}, Combustible, "L2", "L2"},
        {{.RamaL = 5}, Combustible, "L4", "L4"},
        {{.RamaB = 3}, Botiquin, "B3", "B3"},
        {{.RamaB = 5}, Botiquin, "B4", "B4"},
        {{.RamaV = 4}, Vida, "V4", "V4"},
        {{.RamaV = 5}, Vida, nullptr, nullptr},
        {{.RamaE = 1}, MunicionExplosiva, "E1", "E1"},
        {{.RamaE = 4}, MunicionExplosiva, "E4", "E4"},
        {{.RamaE = 5}, MunicionExplosiva, "E5", "E5"},
        {{.RamaE = 6}, MunicionExplosiva, "E2", "E2"},
        {{.RamaE = 7}, MunicionExplosiva, "E3", "E3"},
        {{.RamaE = 8}, MunicionExplosiva, "E2", "E3"},
        {{.RamaE = 9}, MunicionExplosiva, "E2", "E3"},
    };
    for (const Caso& k : casos) {
        const auto c = calcularConfiguracion(k.niveles, tablaNumerada());
        SCOPED_TRACE(::testing::Message()
                     << "item " << k.item << " row " << (k.filaPeso ? k.filaPeso : "-"));
        ASSERT_TRUE(c.completa) << c.error;
        EXPECT_TRUE(c.activos[k.item]);
        EXPECT_EQ(c.posibilidadesObjetos[k.item], k.filaPeso ? peso(k.filaPeso) : 0);
        // Points at the one strength that belongs to the item under test, so a single pair of
        // checks below serves all the cases.
        const std::optional<int>* dado = nullptr;
        switch (k.item) {
            case Escudo:
                dado = &c.shieldTime;
                break;
            case Reloj:
                dado = &c.tiempoReloj;
                break;
            case Combustible:
                dado = &c.maxCombustible;
                break;
            case Botiquin:
                dado = &c.curacionBotiquin;
                break;
            case Vida:
                dado = &c.curacionVida;
                break;
            default:
                dado = &c.maxBalasExplo;
                break;
        }
        if (k.filaFuerza) {
            // Compares an optional with an int, so an absent strength fails here instead of being
            // read.
            EXPECT_EQ(*dado, fuerza(k.filaFuerza));
        } else {
            EXPECT_FALSE(dado->has_value());
        }
        // One branch must not switch on another branch's item.
        for (int i = 0; i < NUMOBJ; ++i) {
            if (i != k.item) {
                EXPECT_FALSE(c.activos[i]) << i;
            }
        }
    }
}

TEST(ConfiguracionPowerUps, BombWeightsComeFromOneQuotedCell) {
    auto c = calcularConfiguracion({.RamaBom = 1}, tablaNumerada());
    ASSERT_TRUE(c.completa) << c.error;
    // One bomb level enables all three kinds; the cell "10*5*2" gives them their weights in this
    // order.
    EXPECT_TRUE(c.activos[BombaLapidas] && c.activos[BombaMateria] && c.activos[BombaTotal]);
    EXPECT_EQ(c.posibilidadesObjetos[BombaLapidas], 10);
    EXPECT_EQ(c.posibilidadesObjetos[BombaMateria], 5);
    EXPECT_EQ(c.posibilidadesObjetos[BombaTotal], 2);
    c = calcularConfiguracion({.RamaBom = 2}, tablaNumerada());
    EXPECT_EQ(c.posibilidadesObjetos[BombaTotal], 12);
    c = calcularConfiguracion({.RamaBom = 3}, tablaNumerada());  // no row: enabled, never drawn
    EXPECT_TRUE(c.completa);
    EXPECT_TRUE(c.activos[BombaTotal]);
    EXPECT_EQ(c.posibilidadesObjetos[BombaLapidas] + c.posibilidadesObjetos[BombaMateria] +
                  c.posibilidadesObjetos[BombaTotal],
              0);
}

TEST(ConfiguracionPowerUps, FullHealAtMedkitLevelsTwoFourAndFiveWithItsRow) {
    // B2 is removed as well, to show that level 2 heals fully without its row. Only level 5, which
    // borrows B4, loses the full heal when that row is missing.
    TablaTienda sinB4 = tablaNumerada();
    sinB4.erase("B4");
    sinB4.erase("B2");
    struct Caso {
        int nivel;
        bool conFilas;
        bool completa;
    };
    const Caso casos[] = {{1, true, false}, {2, true, true},  {3, true, false},
                          {4, true, true},  {5, true, true},  {1, false, false},
                          {2, false, true}, {4, false, true}, {5, false, false}};
    for (const Caso& k : casos) {
        const auto c =
            calcularConfiguracion({.RamaB = k.nivel}, k.conFilas ? tablaNumerada() : sinB4);
        EXPECT_EQ(c.curacionCompleta, k.completa)
            << "level " << k.nivel << (k.conFilas ? "" : " without B2/B4");
    }
}

TEST(ConfiguracionPowerUps, ABadCellEndsTheConfigurationThere) {
    // All the branches are owned, so whatever is absent from a result is absent because of the bad
    // cell and not for lack of a level.
    NivelesMejoras todo{
        .RamaB = 4, .RamaE = 5, .RamaL = 4, .RamaR = 2, .RamaEs = 4, .RamaV = 4, .RamaBom = 2};
    {
        TablaTienda t = tablaNumerada();
        t["R2"] = {"500", "250", "ocho", "r2"};  // the clock's strength
        const auto c = calcularConfiguracion(todo, t);
        EXPECT_FALSE(c.completa);
        EXPECT_FALSE(c.error.empty());
        EXPECT_EQ(c.shieldTime, fuerza("Es4")) << "written before the fault";
        EXPECT_TRUE(c.activos[Reloj]);
        EXPECT_EQ(c.posibilidadesObjetos[Reloj], 250) << "the weight came before the bad strength";
        EXPECT_FALSE(c.tiempoReloj);
        EXPECT_FALSE(c.activos[BombaLapidas]) << "nothing after the fault";
        EXPECT_FALSE(c.activos[MunicionExplosiva]);
    }
    {
        TablaTienda t = tablaNumerada();
        // The weight in cell 1 is readable, but cell 2 does not exist. The weight and the
        // full-heal flag stay, and the life orb, which is worked out later, is not reached.
        t["B4"] = {"500", "300"};  // too short for the strength
        const auto c = calcularConfiguracion(todo, t);
        EXPECT_FALSE(c.completa);
        EXPECT_EQ(c.posibilidadesObjetos[Botiquin], 300);
        EXPECT_FALSE(c.curacionBotiquin);
        EXPECT_TRUE(c.curacionCompleta);
        EXPECT_FALSE(c.activos[Vida]);
    }
    {
        TablaTienda t = tablaNumerada();
        // The three parts are stored one by one: 20 is kept, "x" ends the work, and the 12 behind
        // it is not used.
        t["Bom2"] = {"900", "\"20*x*12\"", "0", "m2"};
        const auto c = calcularConfiguracion(todo, t);
        EXPECT_FALSE(c.completa);
        EXPECT_EQ(c.posibilidadesObjetos[BombaLapidas], 20) << "the first bomb weight stands";
        EXPECT_EQ(c.posibilidadesObjetos[BombaMateria], 0);
        EXPECT_FALSE(c.activos[Combustible]);
    }
}

TEST(ConfiguracionPowerUps, IndexSearchOverRunningSums) {
    std::array<int, NUMOBJ> pesos{100, 0, 0, 150};
    const std::vector<int> a = acumular(pesos, 10000);
    // One sum for each item plus a closing entry, one above the limit passed in. Items of weight 0
    // repeat the sum before them.
    ASSERT_EQ(a, (std::vector<int>{100, 100, 100, 250, 250, 250, 250, 250, 250, 10001}));
    EXPECT_EQ(buscarIndice(a, 100, 0, NUMOBJ - 1), 2) << "exact hit on a shared running sum";
    EXPECT_EQ(buscarIndice(a, 0, 0, NUMOBJ - 1), 0);
    EXPECT_EQ(buscarIndice(a, 101, 0, NUMOBJ - 1), 3);
    // Index 3 is the first to reach 250, but the search looks at the middle, (0 + 8) / 2 = 4,
    // before anything else and stops on an exact hit.
    EXPECT_EQ(buscarIndice(a, 250, 0, NUMOBJ - 1), 4);

    const std::vector<int> nada = acumular({}, 10000);
    EXPECT_EQ(buscarIndice(nada, 0, 0, NUMOBJ - 1), 4) << "no branch owned: the probe at 4 answers";

    // With positive weights: the first index whose running sum reaches the draw.
    std::array<int, NUMOBJ> positivos{5, 1, 7, 3, 2, 9, 4, 6, 8};
    const std::vector<int> b = acumular(positivos, 10000);
    // The sums are 5, 6, 13, 16, 18, 27, 31, 37 and 45. A draw of 6 gives index 1 and a draw of 7
    // gives index 2; with no repeated sums, exact hits are unambiguous.
    for (int num = 0; num <= b[NUMOBJ - 1]; ++num) {
        int esperado = 0;
        while (b[esperado] < num) ++esperado;
        EXPECT_EQ(buscarIndice(b, num, 0, NUMOBJ - 1), esperado) << num;
    }
    std::array<int, NUMOBJ> enormes;
    enormes.fill(2'000'000'000);
    // Two weights already add up to 4,000,000,000, above the int32 maximum of 2,147,483,647. A
    // wrapped sum would turn negative and break the ascending order that the search relies on.
    EXPECT_EQ(acumular(enormes, 10000)[NUMOBJ - 1], INT32_MAX) << "sums saturate";
}

}  // namespace
}  // namespace lapida
