#pragma once
// Builders for the standard interface objects, so scenes read as layout rather than wiring.
// Every function creates the object under `parent`, adds a RectTransform placed by `Place`, and
// returns the object; the control's parts are named children ("Text", "Fill", "Handle"...).
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Fonts.h"
#include "platform/ui/RectTransform.h"

namespace lapida::ui {

/// Where a rectangle goes: pinned at `anchor` (fractions of the parent), its pivot (the anchor
/// itself unless given) `position` canvas units away, `size` big.
struct Place {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    std::optional<Vec2> pivot;

    static Place at(Vec2 anchor, Vec2 position, Vec2 size) {
        return {anchor, position, size, std::nullopt};
    }
    static Place centre(Vec2 position, Vec2 size) {
        return {{0.5f, 0.5f}, position, size, std::nullopt};
    }
    /// Fills the parent, minus `inset` on every side.
    static Place fill(float inset = 0) { return {{-1, -1}, {inset, inset}, {}, std::nullopt}; }
};

void apply(RectTransform& rt, const Place& p);

/// A root canvas.
GameObject& makeCanvas(Engine& engine, std::string name = "Canvas", int sortingOrder = 0);
/// An empty rectangle (a group, a page, a touch area).
GameObject& makeRect(GameObject& parent, std::string name, const Place& place);
/// An image; an empty sprite draws a plain colour.
GameObject& makeImage(GameObject& parent, std::string name, const Place& place, std::string sprite,
                      Color color = Color::white());
GameObject& makeText(GameObject& parent, std::string name, const Place& place, std::string text,
                     float fontSize = 24, TextAlign align = TextAlign::MiddleCenter,
                     Color color = Color::white());
/// A button ("button" sprite, "button_pressed" while pressed) with a "Text" child label.
GameObject& makeButton(GameObject& parent, std::string name, const Place& place, std::string label,
                       float fontSize = 26);
/// A slider with "Background", "Fill Area/Fill" and "Handle Slide Area/Handle".
GameObject& makeSlider(GameObject& parent, std::string name, const Place& place, float minValue = 0,
                       float maxValue = 1, float value = 0);
/// A dropdown with a "Label" caption and an "Arrow".
GameObject& makeDropdown(GameObject& parent, std::string name, const Place& place,
                         std::vector<std::string> options, float fontSize = 24);
/// A text field with "Text" and "Placeholder" children.
GameObject& makeInputField(GameObject& parent, std::string name, const Place& place,
                           std::string placeholder, float fontSize = 24);

}  // namespace lapida::ui
