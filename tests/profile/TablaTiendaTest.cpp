/*
 * Checks the shop table parser, separarTabla, and the cell reader, leerEntero, against fixed
 * inputs and the shipped table. Each Forma pairs a response text with the rows it must give, and
 * one parameterised test runs them all. Cells stay text after the split, so turning them into
 * numbers is a separate step with its own test. The shipped table then goes through both steps,
 * which ties its content to what the parser can read. A row the split accepts can still hold cells
 * that leerEntero refuses, as the bomb rows do.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/engine/Application.h"
#include "profile/TablaTienda.h"

namespace lapida {
namespace {

using Celdas = std::vector<std::string>;

struct Forma {
    // Becomes the suffix of the generated test name, so it must be unique in the list and use only
    // characters GoogleTest accepts there.
    const char* nombre;
    const char* texto;
    bool completo;
    // Compared in full for failing texts too: it then holds the rows read before the stop.
    TablaTienda esperada;
};

class SepararTabla : public ::testing::TestWithParam<Forma> {};

TEST_P(SepararTabla, CutsRowsAsTheShopWritesThem) {
    const Forma& f = GetParam();
    TablaTienda t;
    const ResultadoSeparacion r = separarTabla(f.texto, t);
    EXPECT_EQ(r.completo, f.completo) << r.error;
    // The error text must be empty exactly when the split is complete, so a failure without a
    // message also fails the test.
    EXPECT_EQ(r.error.empty(), f.completo);
    EXPECT_EQ(t, f.esperada);
}

// The quirks are pinned on purpose. A first key of three letters loses its last one, so Es1 comes
// out as Es plus a quote, while Es2 in second place is intact. Only the fourth cell is stripped of
// its quotes. A repeated key stops the split: the first B1 row stays, and B2 after it is not read.
INSTANTIATE_TEST_SUITE_P(
    Formas, SepararTabla,
    ::testing::Values(
        Forma{"FourCells",
              R"({"t":{"B1":[10,20,30,"ab"],"B2":[1,2,3,"cd"]}})",
              true,
              {{"B1", Celdas{"10", "20", "30", "ab"}}, {"B2", Celdas{"1", "2", "3", "cd"}}}},
        Forma{"ThreeCells",
              R"({"t":{"B1":[10,20,30],"B2":[1,2,3,"cd"]}})",
              true,
              {{"B1", Celdas{"10", "20", "30"}}, {"B2", Celdas{"1", "2", "3", "cd"}}}},
        Forma{"FiveCellsOnlyTheFourthIsCut",
              R"({"t":{"B1":[10,20,30,"ab","xy"]}})",
              true,
              {{"B1", Celdas{"10", "20", "30", "ab", "\"xy\""}}}},
        Forma{"ThreeLetterFirstKeyIsMangled",
              R"({"t":{"Es1":[1,2,3,"ab"],"Es2":[4,5,6,"cd"]}})",
              true,
              {{"Es\"", Celdas{"1", "2", "3", "ab"}}, {"Es2", Celdas{"4", "5", "6", "cd"}}}},
        Forma{
            "BombCellKeepsItsQuotes",
            R"({"t":{"B1":[1,2,3,"ab"],"Bom1":[5,"10*5*2",0,"m1"]}})",
            true,
            {{"B1", Celdas{"1", "2", "3", "ab"}}, {"Bom1", Celdas{"5", "\"10*5*2\"", "0", "m1"}}}},
        Forma{"CellsAreNotTrimmed",
              "{\"t\":{\"B1\":[ 7 , 8,9,\"ab\"]}}",
              true,
              {{"B1", Celdas{" 7 ", " 8", "9", "ab"}}}},
        Forma{"NoColonIsAnEmptyTable", "servicio no disponible", true, {}},
        Forma{"EmptyBody", "", true, {}}, Forma{"OneKeyNoRow", R"({"t":{"B1")", true, {}},
        // Failures keep what came before.
        Forma{"RowWithoutBracketStopsAfterIt",
              R"({"t":{"B1":[1,2,3,"ab"],"B2":[4,5,6,"cd","B3":[7,8,9,"ef"]}})",
              false,
              {{"B1", Celdas{"1", "2", "3", "ab"}}, {"B2", Celdas{"4", "5", "6", "cd", "\"B3\""}}}},
        Forma{"NoQuotedKeyAfterARow",
              R"({"t":{"B1":[1,2,3,"ab"],B2:[4,5,6,"cd"]}})",
              false,
              {{"B1", Celdas{"1", "2", "3", "ab"}}}},
        Forma{"RepeatedKey",
              R"({"t":{"B1":[1,2,3,"ab"],"B1":[4,5,6,"cd"],"B2":[7,8,9,"ef"]}})",
              false,
              {{"B1", Celdas{"1", "2", "3", "ab"}}}},
        Forma{"FirstPieceTooShort", R"({"t":{}})", false, {}},
        Forma{"FourthCellTooShort",
              R"({"t":{"B1":[1,2,3,"ab"],"B2":[4,5,6,7],"B3":[7,8,9,"ef"]}})",
              false,
              {{"B1", Celdas{"1", "2", "3", "ab"}}}},
        Forma{"EmptyRow",
              R"({"t":{"B1":[1,2,3,"ab"],"B2":,"B3":[7,8,9,"ef"]}})",
              false,
              {{"B1", Celdas{"1", "2", "3", "ab"}}}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(TablaTienda, ShippedTableHasEveryRowWithReadableCells) {
    std::ifstream in(Application::assetsDir() / "online" / "tuning-table.json");
    ASSERT_TRUE(in) << "the shipped table is missing";
    std::stringstream buf;
    buf << in.rdbuf();
    TablaTienda t;
    ASSERT_TRUE(separarTabla(buf.str(), t).completo);
    const char* claves[] = {"B1",  "B2", "B3", "B4", "E1", "E2",   "E3",   "E4",  "E5",
                            "L1",  "L2", "L3", "L4", "R1", "R2",   "Es1",  "Es2", "Es3",
                            "Es4", "V1", "V2", "V3", "V4", "Bom1", "Bom2", "Bom3"};
    // Equal size plus the lookup of each distinct name below means exactly these rows and no extra
    // one. Es1 is among them, so it cannot be the first key in the file, where it would be
    // mangled.
    EXPECT_EQ(t.size(), std::size(claves));
    for (const char* k : claves) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(t.contains(k));
        const Celdas& c = t.at(k);
        ASSERT_EQ(c.size(), 4u);
        // value_or(0) makes an unreadable cell fail just like a zero or negative one.
        EXPECT_TRUE(leerEntero(c[0]).value_or(0) > 0) << "price";
        EXPECT_EQ(c[3].size(), 2u);
        // A bomb's second cell is still a quoted string such as "10*5*2", which leerEntero
        // refuses, so only its opening quote is checked.
        if (std::string_view(k).starts_with("Bom")) {
            EXPECT_EQ(c[1].front(), '"');
        } else {
            EXPECT_TRUE(leerEntero(c[1]).value_or(0) > 0) << "weight";
            EXPECT_TRUE(leerEntero(c[2]).value_or(0) > 0) << "strength";
        }
    }
}

TEST(TablaTienda, LeerEnteroIsAPlainDecimalParse) {
    struct Caso {
        const char* celda;
        std::optional<int> valor;
    };
    // Blanks around the number are dropped, but one inside it refuses the cell. 2147483647 is
    // read, while 2147483648 gives no value instead of wrapping round. An empty pair of braces
    // means no value.
    const Caso casos[] = {{"42", 42},
                          {"007", 7},
                          {" 12\t", 12},
                          {"-3", -3},
                          {"+4", 4},
                          {"2147483647", 2147483647},
                          {"-2147483648", INT32_MIN},
                          {"2147483648", {}},
                          {"1.5", {}},
                          {"", {}},
                          {"  ", {}},
                          {"-", {}},
                          {"\"10", {}},
                          {"1 2", {}},
                          {"0x10", {}}};
    for (const Caso& c : casos) EXPECT_EQ(leerEntero(c.celda), c.valor) << '"' << c.celda << '"';
}

}  // namespace
}  // namespace lapida
