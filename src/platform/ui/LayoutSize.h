#pragma once
// Sizes an object asks for from the layout group that arranges it (a value < 0 means "no
// preference"). Outside a layout group it has no effect.
#include "platform/engine/Component.h"

namespace lapida {

class LayoutSize : public Component {
  public:
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    /// Share of leftover space (> 0 takes part) when the group expands its children.
    float flexibleWidth = -1, flexibleHeight = -1;
    /// The group leaves this object where it is.
    bool ignoreLayout = false;

    void setPreferredSize(float w, float h) {
        preferredWidth = w;
        preferredHeight = h;
    }
};

}  // namespace lapida
