#include "content/menu/MenuPages.h"

namespace lapida::content {

void buildSettingsPanel(Engine&, GameObject&) {}

}  // namespace lapida::content
