/*
 * Keeps one shared focus reference, so at most one field edits at a time, and turns frame input
 * into text. While focused, update() builds the new string and passes it through setText(), which
 * limits it and notifies. lateUpdate() then copies the result, plus a caret, to the label.
 */
#include "platform/ui/InputField.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace lapida {
namespace {

Ref<InputField>& focusRef() {
    static Ref<InputField> r;
    return r;
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

InputField* InputField::focusedField() {
    return focusRef().get();
}

std::string InputField::limited(std::string t) const {
    if (characterLimit <= 0) return t;
    int n = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(t[i]))) continue;
        // Only lead bytes count. With a limit of 3, "añbc" is cut at byte 4, leaving "añb" and no
        // split character.
        if (++n > characterLimit) {
            t.resize(i);
            break;
        }
    }
    return t;
}

void InputField::setTextWithoutNotify(std::string t) {
    text_ = limited(std::move(t));
}

void InputField::setText(std::string t) {
    t = limited(std::move(t));
    // Compared after limiting, so with a limit of 3, setting "abcd" over "abc" raises nothing.
    if (t == text_) return;
    text_ = std::move(t);
    onValueChanged.invoke(text_);
}

void InputField::activate() {
    if (focused_ || !interactable || !isActiveAndEnabled()) return;
    // The other field must finish first, because its deactivate() clears the shared reference and
    // turns text input off.
    if (InputField* other = focusedField(); other && other != this) other->deactivate();
    focused_ = true;
    focusRef() = Ref<InputField>(this);
    Input::setTextInputActive(true);
}

void InputField::deactivate() {
    if (!focused_) return;
    // Cleared before onEndEdit runs, so a handler that calls deactivate() again returns at once.
    focused_ = false;
    if (focusRef().get() == this) {
        focusRef().reset();
        Input::setTextInputActive(false);
    }
    onEndEdit.invoke(text_);
}

void InputField::onPointerClick(const PointerEventData&) {
    activate();
}

void InputField::onDisable() {
    deactivate();
    Selectable::onDisable();
}

void InputField::update() {
    if (!focused_) return;
    if (!interactable) {
        deactivate();
        return;
    }
    std::string t = text_;
    if (!Input::typedText().empty()) t += Input::typedText();
    bool end = false;
    for (Key k : Input::keyPresses()) {
        // Backspaces apply after all of this frame's typed text, whatever order they came in.
        if (k == Key::Backspace && !t.empty()) {
            std::size_t i = t.size() - 1;
            while (i > 0 && isContinuation(static_cast<unsigned char>(t[i]))) --i;
            t.resize(i);
        } else if (k == Key::Enter || k == Key::Escape) {
            end = true;
        }
    }
    if (Input::getKeyDown(Key::Escape)) Input::consumeBack();
    // Stored before the edit ends, so onEndEdit receives this frame's typing. Escape keeps the
    // text too.
    setText(std::move(t));
    if (end) deactivate();
}

void InputField::lateUpdate() {
    Selectable::lateUpdate();
    if (Text* tc = textComponent.get()) {
        std::string shown = text_;
        // The caret blinks on real time so it keeps blinking in a paused game.
        if (focused_ && std::fmod(Engine::get().unscaledTime(), 1.0) < 0.5) shown += "|";
        tc->setText(std::move(shown));
    }
    if (Text* ph = placeholder.get()) ph->gameObject().setActive(text_.empty() && !focused_);
}

}  // namespace lapida
