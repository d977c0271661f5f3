#pragma once
// A text label whose words come from the language file: it shows its `key`'s text once the
// dictionary is ready, again whenever the language changes, and whenever code changes the key
// (setKey). An inactive label catches up when it is next activated.
#include <string>

#include "platform/engine/Component.h"
#include "platform/render/Fonts.h"
#include "platform/ui/UiFactory.h"

namespace lapida {

class Text;

class LocalizedText : public Component {
  public:
    std::string key;
    Text* text = nullptr;

    LocalizedText() = default;
    explicit LocalizedText(std::string k) : key(std::move(k)) {}

    void awake() override;
    void onEnable() override;
    void start() override;
    void onDestroy() override;

    /// Re-reads the label's text (now if active, else at the next activation).
    void LocalizeText();
    /// key = k, then LocalizeText().
    void setKey(std::string k);

  private:
    Routine refresh();
    RoutineHandle running_;
};

namespace ui {
/// A text label showing `key`'s text in the current language. `sceneText` is shown until the
/// dictionary is ready.
GameObject& makeLocalizedText(GameObject& parent, std::string name, const Place& place, std::string key,
                              float fontSize = 24, TextAlign align = TextAlign::MiddleCenter,
                              Color color = Color::white(), std::string sceneText = {});
/// A button whose "Text" child shows `key`'s text.
GameObject& makeLocalizedButton(GameObject& parent, std::string name, const Place& place, std::string key,
                                float fontSize = 26, std::string sceneText = {});
}  // namespace ui

}  // namespace lapida
