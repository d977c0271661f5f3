#pragma once
// A dropdown: the caption shows options[value]; a click opens a list of the options over
// everything else (its own canvas, sortingOrder 30000); choosing one sets the value and closes it,
// a press outside the list closes it unchanged. Setting the value keeps it inside the options and
// raises onValueChanged when it changes.
#include <string>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace lapida {

class Dropdown : public Selectable {
  public:
    std::vector<std::string> options;
    Event<int> onValueChanged;
    Ref<Text> captionText;

    // Look of the open list.
    float itemHeight = 44;
    float listFontSize = 24;
    std::string listSprite = "panel";
    Color listColor{0.16f, 0.17f, 0.22f, 0.97f};
    Color itemColor{1, 1, 1, 0.0f};
    Color selectedItemColor{1, 1, 1, 0.18f};
    Color itemTextColor{1, 1, 1, 1};

    int value() const { return value_; }
    void setValue(int v);
    void setValueWithoutNotify(int v);
    void setOptions(std::vector<std::string> o);
    void addOptions(const std::vector<std::string>& o);
    void clearOptions();
    /// Shows options[value] in the caption now.
    void refreshShownValue();

    bool isExpanded() const { return static_cast<bool>(list_); }
    void show();
    void hide();
    /// The open list's object ("Dropdown List"), or nullptr.
    GameObject* listObject() const { return list_.get(); }

    void onPointerClick(const PointerEventData&) override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    int clampValue(int v) const;
    int value_ = 0;
    Ref<GameObject> list_;
};

}  // namespace lapida
