/*
 * Passes a click on only while the button is interactable, active and enabled.
 */
#include "platform/ui/Button.h"

namespace lapida {

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // The observer runs before any onClick handler can change the game's state.
    if (clickObserver) clickObserver(*this);
    onClick.invoke();
}

}  // namespace lapida
