#include "content/menu/MenuPages.h"

namespace lapida::content {

void buildRankingPage(Engine&, GameObject&) {}

}  // namespace lapida::content
