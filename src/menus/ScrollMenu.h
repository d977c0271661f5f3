#pragma once
// The main menu's five pages on one tall panel (740 units apart on Y) and the tab bar beside
// them: the selected tab pops out to the right, the page titles cross-fade.
#include <array>
#include <vector>

#include "menus/SlidingPages.h"

namespace lapida {

class ScrollMenu : public SlidingPages {
  public:
    enum class PanelType { HOME = 0, MAPS = 1, RANKING = 2, EQUIPMENT = 3, SHOP = 4 };
    /// The panel's Y for each page, in PanelType order.
    static constexpr std::array<float, 5> kPanelPositions{-60, -800, -1540, 680, 1420};

    float hidePosition = 60;  ///< the selected tab's X
    float showPosition = 0;   ///< the other tabs' X
    std::vector<Text*> panelNames;          ///< the page titles, one per page
    Text* textoNombreRamaMejora = nullptr;  ///< the equipment page's branch name
    PanelType lastSelected = PanelType::HOME;

    ScrollMenu() {
        panelAxis = SlideAxis::Y;
        buttonAxis = SlideAxis::X;
    }

    // The tab bar's commands.
    void Jugar() { show(PanelType::HOME); }
    void Mapas() { show(PanelType::MAPS); }
    void Rankings() { show(PanelType::RANKING); }
    void Equipamiento() { show(PanelType::EQUIPMENT); }
    void Tienda() { show(PanelType::SHOP); }

    void show(PanelType page);
    /// Fades `title` in and every other page title out.
    void changeSelectedPanelText(Text* title);
};

/// The shop's single home page on a sideways panel, its tab marked by moving it on Y.
class StoreScroll : public SlidingPages {
  public:
    enum class PanelType { HOME = 0 };
    float hidePosition = -350;
    float showPosition = -300;
    PanelType lastSelected = PanelType::HOME;

    StoreScroll() {
        panelAxis = SlideAxis::X;
        buttonAxis = SlideAxis::Y;
    }

    void start() override;
    void Home();
};

}  // namespace lapida
