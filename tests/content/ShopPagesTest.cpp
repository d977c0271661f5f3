// The main menu built as the game builds it: the equipment page colours its upgrade buttons and
// fills its prices from the profile and the table once the menu has loaded, and the shop page's
// ad button shows what the next ad pays.
#include <gtest/gtest.h>

#include "ads/AdsController.h"
#include "content/AdsStart.h"
#include "content/Scenes.h"
#include "platform/engine/MainThread.h"
#include "platform/services/MobileAds.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/ControladorTienda.h"
#include "support/GameFixture.h"

namespace lapida {
namespace {

class ShopPagesTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        setMainThread();
        services::MobileAds::reset();
        GameFixture::SetUp();
        tabla = {{"B1", {"1000", "0", "0", "b1"}}, {"B2", {"2400", "0", "0", "b2"}},
                 {"B3", {"2200", "0", "0", "b3"}}, {"B4", {"5000", "0", "0", "b4"}}};
        ControladorTienda::tablaFija = &tabla;
        content::createAdsController(engine);
        content::registerScenes(engine);
    }
    void TearDown() override {
        ControladorTienda::tablaFija = nullptr;
        services::MobileAds::reset();
        GameFixture::TearDown();
    }
    GameObject& objeto(const char* nombre) {
        GameObject* o = engine.findIncludingInactive(nombre);
        EXPECT_NE(o, nullptr) << nombre;
        return *o;
    }
    Color color(const char* nombre) { return objeto(nombre).getComponent<Image>()->color(); }
    std::string precio(const char* nombre) { return objeto(nombre).findChild("Precio")->getComponent<Text>()->text(); }
    TablaTienda tabla;
};

TEST_F(ShopPagesTest, TheMenuPaintsTheTreeFromTheProfile) {
    dj->RamaB = 3;
    dj->monedas = 5000;
    engine.loadScene("MainMenu");
    frames(3);
    ASSERT_NE(ControladorTienda::Instance, nullptr);
    const ControladorTienda& t = *ControladorTienda::Instance;
    EXPECT_EQ(color("Mejora_B1"), t.comprado);
    EXPECT_EQ(color("Mejora_B2"), t.disponible);
    EXPECT_EQ(color("Mejora_B3"), t.comprado);
    EXPECT_EQ(color("Mejora_B4"), t.noDisponible);
    EXPECT_EQ(color("Mejora_R1"), t.disponible);
    EXPECT_EQ(precio("Mejora_B2"), "2400");
    EXPECT_EQ(precio("Mejora_E1"), "fallo en datos");

    // Pressing an upgrade opens its buy panel; buying recolours the tree at once.
    objeto("Mejora_B2").getComponent<Button>()->click();
    ASSERT_TRUE(objeto("PanelCompra").activeSelf());
    objeto("BotonComprar").getComponent<Button>()->click();
    EXPECT_EQ(dj->RamaB, 5);
    EXPECT_EQ(dj->monedas, 2600);
    EXPECT_EQ(color("Mejora_B2"), t.comprado);
    EXPECT_EQ(color("Mejora_B4"), t.disponible);
    EXPECT_TRUE(objeto("PanelCompraExito").activeSelf());

    // A second menu (back from a run) takes over from the first.
    engine.loadScene("MainMenu");
    frames(3);
    EXPECT_EQ(color("Mejora_B4"), ControladorTienda::Instance->disponible);
    EXPECT_EQ(engine.findObjectsOfType<ControladorTienda>().size(), 1u);
}

TEST_F(ShopPagesTest, TheAdButtonShowsTheNextReward) {
    AdsController::Instance->numberadsSeen = 1;
    engine.loadScene("MainMenu");
    frames(3);
    EXPECT_FALSE(objeto("ImagenMoneda").activeSelf());
    EXPECT_TRUE(objeto("ImagenDuplicador").activeSelf());
    EXPECT_EQ(objeto("CantidadAnuncio").getComponent<Text>()->text(), "100");
    ASSERT_TRUE(AdsController::Instance->rewarded) << "the menu's load asks for the next ad";
    EXPECT_EQ(AdsController::Instance->rewarded->adUnitId(), "lapida-rewarded-2");
}

}  // namespace
}  // namespace lapida
