/*
 * Maps layer numbers to names and back through one table built at compile time, so both directions
 * agree.
 */
#include "platform/physics/Layers.h"

#include <array>

namespace lapida {
namespace {
constexpr std::array<std::string_view, layers::kCount> kNames = [] {
    std::array<std::string_view, layers::kCount> n{};
    n[layers::Default] = "Default";
    n[layers::IgnoreRaycast] = "Ignore Raycast";
    n[layers::UI] = "UI";
    n[layers::Enemy] = "Enemy";
    n[layers::Player] = "Player";
    n[layers::Wall] = "Wall";
    n[layers::Bullet] = "Bullet";
    n[layers::EnemyBullet] = "EnemyBullet";
    n[layers::Pickup] = "Pickup";
    n[layers::Shield] = "Shield";
    n[layers::Trigger] = "Trigger";
    return n;
}();
}  // namespace

std::string_view layerName(int layer) {
    // The range test must come first: the cast would turn -1 into a huge index.
    return layer >= 0 && layer < layers::kCount ? kNames[static_cast<std::size_t>(layer)] : std::string_view{};
}

int layerFromName(std::string_view name) {
    // Unnamed slots hold empty views, so an empty name would otherwise match layer 1.
    if (name.empty()) return -1;
    for (int i = 0; i < layers::kCount; ++i)
        if (kNames[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

}  // namespace lapida
