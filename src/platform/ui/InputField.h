#pragma once
// A one-line text field. A click focuses it and turns text input on; typed UTF-8 is appended
// (up to characterLimit code points, 0 = no limit), Backspace removes the last character, Enter or
// Escape or a press anywhere else ends the edit (onEndEdit). Every change of the text, typed or
// set from code, raises onValueChanged. The text shows in textComponent (with a caret while
// focused); the placeholder shows while the text is empty.
#include <string>

#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace lapida {

class InputField : public Selectable {
  public:
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    int characterLimit = 0;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void setText(std::string t);
    void setTextWithoutNotify(std::string t);

    bool isFocused() const { return focused_; }
    /// Takes the keyboard (and ends the edit of any other field).
    void activate();
    /// Gives the keyboard back and raises onEndEdit when it was focused.
    void deactivate();

    void onPointerClick(const PointerEventData&) override;
    void update() override;
    void lateUpdate() override;
    void onDisable() override;

    /// The focused field, if any.
    static InputField* focusedField();

  private:
    std::string limited(std::string t) const;
    std::string text_;
    bool focused_ = false;
};

}  // namespace lapida
