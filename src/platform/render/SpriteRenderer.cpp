#include "platform/render/SpriteRenderer.h"

#include <algorithm>

namespace lapida {
namespace {
std::vector<Ref<SpriteRenderer>>& registry() {
    static std::vector<Ref<SpriteRenderer>> r;
    return r;
}
}  // namespace

void SpriteRenderer::setSprite(std::string_view name) {
    if (name == sprite_) return;
    sprite_.assign(name);  // reuses the buffer: animation frames change sprites every few frames
    cachedIndex = -1;
}

void SpriteRenderer::onEnable() {
    registry().push_back(Ref<SpriteRenderer>(this));
}

void SpriteRenderer::onDisable() {
    auto& r = registry();
    // Most disables are recent enables (pooled bullets): search from the back.
    for (std::size_t i = r.size(); i-- > 0;)
        if (r[i].get() == this) {
            r[i] = r.back();
            r.pop_back();
            return;
        }
}

void SpriteRenderer::enabledRenderers(std::vector<SpriteRenderer*>& out) {
    auto& r = registry();
    std::erase_if(r, [](const Ref<SpriteRenderer>& s) { return !s; });
    out.clear();
    for (auto& s : r) out.push_back(s.get());
}

}  // namespace lapida
