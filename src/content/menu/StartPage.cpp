// --menu-page: the menu opens on a page (and, on the equipment page, a branch and an upgrade's
// buy panel) instead of the home page, so each can be looked at headless.
#include <array>
#include <cstdlib>
#include <string_view>

#include "ads/AdsController.h"
#include "ads/BotonAnuncios.h"
#include "content/menu/MenuPages.h"
#include "menus/ScrollMenu.h"
#include "platform/log/Log.h"
#include "profile/EquipmentMenuController.h"

namespace lapida::content {

namespace {

std::string gPagina;

std::string_view parte(std::string_view texto, int n) {
    for (int i = 0; i < n; ++i) {
        auto dos = texto.find(':');
        if (dos == std::string_view::npos) return {};
        texto.remove_prefix(dos + 1);
    }
    return texto.substr(0, texto.find(':'));
}

// Runs once every menu component has started, so the pages are as a player would find them.
// "SHOP:n" then watches n ads, one after another, as a player pressing the ad button would.
class AbrirPagina : public Component {
  public:
    void update() override {
        if (!hecho_) {
            hecho_ = true;
            abrir();
            return;
        }
        if (anuncios_ <= 0 || services::MobileAds::showing()) return;
        const AdsController* ads = AdsController::Instance;
        BotonAnuncios* boton = Engine::get().findObjectOfType<BotonAnuncios>();
        if (ads && boton && ads->rewarded && ads->rewarded->isLoaded()) {
            boton->verAnuncio();
            --anuncios_;
        }
    }

  private:
    void abrir() {
        constexpr std::array<std::string_view, 5> kNombres{"HOME", "MAPS", "RANKING", "EQUIPMENT", "SHOP"};
        const std::string_view pagina = parte(gPagina, 0);
        if (pagina == "SETTINGS") {  // the settings panel over the home page
            if (GameObject* a = Engine::get().findIncludingInactive("CanvasAjustes")) a->setActive(true);
            return;
        }
        int k = -1;
        for (std::size_t i = 0; i < kNombres.size(); ++i)
            if (kNombres[i] == pagina) k = static_cast<int>(i);
        ScrollMenu* menu = Engine::get().findObjectOfType<ScrollMenu>();
        if (k < 0 || !menu) {
            Log::warning("--menu-page: no page '" + std::string(pagina) + "' (HOME, MAPS, RANKING, EQUIPMENT, SHOP)");
            return;
        }
        menu->show(static_cast<ScrollMenu::PanelType>(k));
        const std::string_view rama = parte(gPagina, 1), mejora = parte(gPagina, 2);
        if (rama.empty()) return;
        if (pagina == "SHOP") {
            anuncios_ = std::atoi(std::string(rama).c_str());
            return;
        }
        auto* equipo = Engine::get().findObjectOfType<EquipmentMenuController>();
        int b = -1;
        for (Rama r : kRamas)
            if (prefijo(r) == rama) b = static_cast<int>(r);
        if (!equipo || b < 0) {
            Log::warning("--menu-page: no branch '" + std::string(rama) + "' (B, E, L, R, Es, V, Bom)");
            return;
        }
        equipo->mover(static_cast<EquipmentMenuController::PanelType>(b));
        if (mejora.empty()) return;
        equipo->ShowBuyPanel(mejora);
        if (parte(gPagina, 3) == "BUY") equipo->actuar();
    }
    bool hecho_ = false;
    int anuncios_ = 0;
};

}  // namespace

void setStartPage(std::string page) { gPagina = std::move(page); }

const std::string& startPage() { return gPagina; }

void openStartPage(Engine& engine) {
    if (!gPagina.empty()) engine.createObject("AbrirPagina").addComponent<AbrirPagina>();
}

}  // namespace lapida::content
