#include "content/menu/MenuPages.h"

namespace lapida::content {

void buildShopPage(Engine&, GameObject&) {}

}  // namespace lapida::content
