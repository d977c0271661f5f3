#include "content/menu/MenuPages.h"

namespace lapida::content {

void buildEquipmentPage(Engine&, GameObject&) {}

}  // namespace lapida::content
