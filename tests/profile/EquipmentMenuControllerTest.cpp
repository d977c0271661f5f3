// The equipment page: the buy panel's three button states and its price, the purchase from the
// panel, the branch tabs, and the texts the page asks the language file for.
#include "profile/EquipmentMenuController.h"

#include <gtest/gtest.h>

#include <set>

#include "localization/LanguageFile.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Application.h"
#include "platform/engine/Transform.h"
#include "platform/settings/AtomicFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/ControladorTienda.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

using M = Mejoras;
using Estado = EquipmentMenuController::EstadoCompra;
using Pagina = EquipmentMenuController::PanelType;

// Builds the equipment page by hand: one tab per branch, the buy and success panels, the localized
// labels and a live shop. The tests call the page's methods as its buttons would and read back
// keys, colours, scales and positions.
class EquipmentMenuTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Only these four upgrades have a price. R1 is left out on purpose, and B1 has a leading
        // zero to show how the panel prints it.
        tabla = {{"E4", {"3200", "500", "12", "e4"}}, {"E5", {"7000", "850", "24", "e5"}},
                 {"V3", {"3500", "650", "15", "v3"}}, {"B1", {"0450", "500", "30", "b1"}}};
        ControladorTienda::tablaFija = &tabla;
        // The page gets no pointer to the shop, yet buying from the panel must change coins and
        // code, so a shop has to be live before the first frame.
        engine.createObject("ControladorTienda").addComponent<ControladorTienda>();
        GameObject& page = engine.createObject("Pagina");
        page.addComponent<RectTransform>();
        menu = &page.addComponent<EquipmentMenuController>();
        menu->panel = &engine.createObject("Panel", &page).addComponent<RectTransform>();
        for (int i = 0; i < kNumRamas; ++i) {
            menu->buttons.push_back(&engine.createObject("Pestana", &page).addComponent<RectTransform>());
            // The panel position for tab i is -1600 times i, so the seventh tab, index 6, moves it
            // to -9600.
            menu->posiciones.push_back(-1600.0f * static_cast<float>(i));
        }
        auto etiqueta = [&](const char* nombre, GameObject* padre) {
            GameObject& o = engine.createObject(nombre, padre);
            o.addComponent<Text>();
            // The Text goes on the same object first, so it is already there when LocalizedText is
            // added.
            return &o.addComponent<LocalizedText>();
        };
        GameObject& buy = engine.createObject("PanelCompra", &page);
        menu->buyPanel = &buy;
        menu->tituloMejora = etiqueta("Titulo", &buy);
        menu->descripcionMejora = etiqueta("Descripcion", &buy);
        menu->avisoCompra = etiqueta("Aviso", &buy);
        menu->precioMejora = &engine.createObject("Precio", &buy).addComponent<Text>();
        menu->botonComprarMejora = &engine.createObject("Comprar", &buy).addComponent<Button>();
        GameObject& exito = engine.createObject("Exito", &page);
        menu->buySuccessPanel = &exito;
        menu->buyNameText = etiqueta("Nombre", &exito);
        menu->nombreRama = etiqueta("NombreRama", &page);
        for (int i = 0; i < 3; ++i)
            menu->botonesMejoras.push_back(&engine.createObject("Mejora", &page).addComponent<Button>());
        // Both panels start closed, so finding one active later proves that the page opened it.
        buy.setActive(false);
        exito.setActive(false);
        frames(1);
    }
    void TearDown() override {
        ControladorTienda::tablaFija = nullptr;
        GameFixture::TearDown();
    }
    Text& precio() { return *menu->precioMejora; }
    std::string aviso() {
        LocalizedText* a = menu->avisoCompra.get();
        // A hidden notice counts as an empty key, whatever key it still holds from an earlier
        // upgrade.
        return a->gameObject().activeSelf() ? a->key : "";
    }
    float escala(int tab) { return menu->buttons[tab]->transform().localScale().x; }

    TablaTienda tabla;
    EquipmentMenuController* menu = nullptr;
};

TEST_F(EquipmentMenuTest, TheBuyButtonsThreeStates) {
    struct Caso {
        const char* por;
        M mejora;
        int RamaE, RamaV, monedas;
        Estado estado;
        // The red price depends on coins alone and is checked apart from the button state: a
        // locked upgrade shows white when it is affordable and red when it is not.
        bool rojo;
        const char* aviso;
    };
    // Ownership hides the button, a missing prerequisite disables it, and too few coins disable it
    // as well. When both obstacles apply, the notice names the prerequisite. With E at 8, E4 can
    // be bought and E5 cannot, since E5 needs code 9.
    const Caso casos[] = {
        {"buyable, coins equal to the price", M::E4, 8, 0, 3200, Estado::Habilitado, false, ""},
        {"buyable, one coin short", M::E4, 8, 0, 3199, Estado::Deshabilitado, true, "EQUIPMENT_MENU_NEED_COINS"},
        {"owned in the complete branch", M::E4, 5, 0, 9999, Estado::Oculto, false, "EQUIPMENT_MENU_OWNED"},
        {"owned, V3 at code 3", M::V3, 0, 3, 9999, Estado::Oculto, false, "EQUIPMENT_MENU_OWNED"},
        {"locked but affordable", M::E5, 8, 0, 9999, Estado::Deshabilitado, false, "EQUIPMENT_MENU_NEED_PREVIOUS"},
        {"locked and short", M::E5, 8, 0, 10, Estado::Deshabilitado, true, "EQUIPMENT_MENU_NEED_PREVIOUS"},
    };
    for (const Caso& c : casos) {
        dj->RamaE = c.RamaE;
        dj->RamaV = c.RamaV;
        dj->monedas = c.monedas;
        menu->ShowBuyPanel(nombre(c.mejora));
        EXPECT_TRUE(menu->buyPanel->activeSelf()) << c.por;
        EXPECT_EQ(menu->estadoCompra(), c.estado) << c.por;
        EXPECT_EQ(precio().color(), c.rojo ? Color::red() : Color::white()) << c.por;
        EXPECT_EQ(aviso(), c.aviso) << c.por;
        EXPECT_EQ(menu->tituloMejora->key, EquipmentMenuController::claveTitulo(c.mejora)) << c.por;
        EXPECT_EQ(menu->descripcionMejora->key, EquipmentMenuController::claveDescripcion(c.mejora)) << c.por;
        // Closing between cases makes the check for an open panel meaningful in each one.
        menu->HideBuyPanel();
    }
}

TEST_F(EquipmentMenuTest, BuyingFromThePanel) {
    // Code 8 lacks just E4 and the coins equal its price, so one purchase leads to code 9 and a
    // balance of 0.
    dj->RamaE = 8;
    dj->monedas = 3200;
    menu->ShowBuyPanel("E4");
    for (auto& b : menu->botonesMejoras) EXPECT_FALSE(b->interactable) << "no other upgrade opens meanwhile";
    menu->actuar();
    EXPECT_EQ(dj->RamaE, 9);
    EXPECT_EQ(dj->monedas, 0);
    EXPECT_TRUE(menu->buySuccessPanel->activeSelf());
    EXPECT_EQ(menu->buyNameText->key, "EQUIPMENT_MENU_E4_TITLE");
    // Closing the buy panel is what gives the upgrade buttons back; while it is open they stay
    // locked, even after the purchase.
    menu->HideBuyPanel();
    EXPECT_FALSE(menu->buyPanel->activeSelf());
    for (auto& b : menu->botonesMejoras) EXPECT_TRUE(b->interactable);
}

TEST_F(EquipmentMenuTest, ThePanelShowsThePriceAsStored) {
    // 500 coins cover the 450 that 0450 stands for, so the leading zero must not upset the
    // comparison.
    dj->monedas = 500;
    menu->ShowBuyPanel("B1");
    EXPECT_EQ(precio().text(), "0450") << "leading zeros kept here, dropped on the tree's labels";
    EXPECT_EQ(menu->estadoCompra(), Estado::Habilitado);

    // R1 is open in the starting state, so the missing row alone disables the button. The panel is
    // still open from B1 and has to be refilled without being closed first.
    menu->ShowBuyPanel("R1");  // no row in the table
    EXPECT_EQ(precio().text(), "fallo en datos");
    EXPECT_EQ(menu->estadoCompra(), Estado::Deshabilitado);
}

TEST_F(EquipmentMenuTest, BranchTabs) {
    menu->ShowBuyPanel("E4");
    menu->mover(Pagina::E);
    EXPECT_FALSE(menu->buyPanel->activeSelf()) << "choosing a branch closes the buy panel";
    EXPECT_EQ(menu->nombreRama->key, "EQUIPMENT_MENU_EXPLOSIVOS");
    // A selected tab shrinks to 0.8 and returns to 1 when another is chosen. Index 1 is branch E
    // and 6 is Bom.
    EXPECT_FLOAT_EQ(escala(1), 0.8f);
    // Choosing the selected branch again must not work as a toggle; resetting the old tab after
    // marking the new one would leave it at full size.
    menu->mover(Pagina::E);
    EXPECT_FLOAT_EQ(escala(1), 0.8f) << "the same branch again keeps its tab selected";
    menu->mover(Pagina::Bom);
    EXPECT_FLOAT_EQ(escala(1), 1.0f);
    EXPECT_FLOAT_EQ(escala(6), 0.8f);
    EXPECT_EQ(menu->nombreRama->key, "EQUIPMENT_MENU_BOMBA");
    // The panel slides over several frames, so its position is read after a second.
    seconds(1);
    EXPECT_FLOAT_EQ(menu->panel->anchoredPosition.x, -1600.0f * 6);

    const int errores = Log::errorCount();
    // With seven branches, 9 is out of range. The page logs one error and keeps its title, but the
    // panel slides back from -9600 to 0.
    menu->mover(static_cast<Pagina>(9));
    EXPECT_EQ(Log::errorCount(), errores + 1);
    EXPECT_EQ(menu->nombreRama->key, "EQUIPMENT_MENU_BOMBA") << "the title stays";
    seconds(1);
    EXPECT_FLOAT_EQ(menu->panel->anchoredPosition.x, 0);
}

// Needs no page object, since the key builders and notice keys are static. It reads the real
// language file, so adding an upgrade or branch without its texts fails here.
TEST(EquipmentTexts, EveryKeyThePageAsksForIsInBothLanguages) {
    auto texto = readWholeFile(Application::assetsDir() / "online" / "language.json");
    ASSERT_TRUE(texto);
    for (const char* lengua : {"es", "en"}) {
        std::set<std::string> claves;
        for (auto& [k, v] : scanLanguageSection(*texto, lengua)) claves.insert(k);
        std::vector<std::string> pedidas;
        for (int i = 0; i < kNumRamas; ++i)
            pedidas.push_back(EquipmentMenuController::claveRama(static_cast<Pagina>(i)));
        for (int i = 0; i < kNumMejoras; ++i) {
            M m = static_cast<M>(i);
            // Index 0 entries are no upgrades, so no title or description is asked of the file for
            // them.
            if (indiceEnRama(m) == 0) continue;
            pedidas.push_back(EquipmentMenuController::claveTitulo(m));
            pedidas.push_back(EquipmentMenuController::claveDescripcion(m));
        }
        for (const char* k : {EquipmentMenuController::kAvisoComprada, EquipmentMenuController::kAvisoBloqueada,
                              EquipmentMenuController::kAvisoMonedas})
            pedidas.push_back(k);
        // EXPECT rather than ASSERT lets one run list all the missing keys, each with its
        // language.
        for (const std::string& k : pedidas) EXPECT_TRUE(claves.contains(k)) << lengua << ": " << k;
    }
}

}  // namespace
}  // namespace lapida
