#pragma once
// A push button: onClick is raised when a press that began on the button is released over it,
// while the button is interactable.
#include "platform/engine/Event.h"
#include "platform/ui/Selectable.h"

namespace lapida {

class Button : public Selectable {
  public:
    Event<> onClick;
    /// Sees every click that goes through (a run's recorder keeps them for its replay).
    static inline void (*clickObserver)(Button&) = nullptr;

    /// Clicks from code (bot, tests): raises onClick when interactable and active.
    void click();

    void onPointerClick(const PointerEventData&) override { click(); }
};

}  // namespace lapida
