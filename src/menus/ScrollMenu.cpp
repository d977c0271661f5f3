/*
 * Turns a page choice into slides and fades: the panel moves to the page's position, its tab pops
 * out and the previous tab returns. lastSelected is updated at the end because it names the tab to
 * send back.
 */
#include "menus/ScrollMenu.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace lapida {

void ScrollMenu::show(PanelType page) {
    const auto k = static_cast<std::size_t>(page);
    beginSlide(kPanelPositions[k]);
    if (k < buttons.size()) moveButton(buttons[k], hidePosition);
    // Choosing the open page again must not send its tab back just after popping it out.
    if (lastSelected != page) {
        const auto last = static_cast<std::size_t>(lastSelected);
        if (last < buttons.size()) moveButton(buttons[last], showPosition);
    }
    if (k < panelNames.size()) changeSelectedPanelText(panelNames[k]);
    changeOpacity(textoNombreRamaMejora, 0);
    lastSelected = page;
}

void ScrollMenu::changeSelectedPanelText(Text* title) {
    for (Text* t : panelNames) {
        if (!t) continue;
        const bool same = title && &t->gameObject() == &title->gameObject();
        changeOpacity(t, same ? 1.0f : 0.0f);
    }
}

void StoreScroll::start() {
    if (!buttons.empty()) moveButton(buttons[0], hidePosition);
}

void StoreScroll::Home() {
    beginSlide(-60);
    if (!buttons.empty()) moveButton(buttons[0], hidePosition);
    lastSelected = PanelType::HOME;
}

}  // namespace lapida
