#include "platform/ui/Button.h"

namespace lapida {

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.invoke();
}

}  // namespace lapida
