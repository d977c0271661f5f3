#pragma once
// Object layers (GameObject::layer, 0..31) and the masks rays and the collision matrix use.
//
// | layer | name            | carried by                                   |
// |-------|-----------------|----------------------------------------------|
// |  0    | "Default"       | anything not listed                          |
// |  2    | "Ignore Raycast"| objects rays skip by default                 |
// |  5    | "UI"            | interface objects                            |
// |  8    | "Enemy"         | zombies and ranged enemies                   |
// |  9    | "Player"        | the character                                |
// | 10    | "Wall"          | walls and solid furniture (tag "pared")      |
// | 11    | "Bullet"        | the character's bullets and flame            |
// | 12    | "EnemyBullet"   | enemy bullets                                |
// | 13    | "Pickup"        | power-ups on the map                         |
// | 14    | "Shield"        | the shield bubble                            |
// | 15    | "Trigger"       | other trigger areas (slowing zones, ...)     |
#include <cstdint>
#include <string_view>

namespace lapida {

namespace layers {
constexpr int Default = 0;
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
constexpr int Enemy = 8;
constexpr int Player = 9;
constexpr int Wall = 10;
constexpr int Bullet = 11;
constexpr int EnemyBullet = 12;
constexpr int Pickup = 13;
constexpr int Shield = 14;
constexpr int Trigger = 15;
constexpr int kCount = 32;
}  // namespace layers

/// The mask bit of a layer; 0 for a layer outside 0..31.
constexpr std::uint32_t layerBit(int layer) {
    return layer >= 0 && layer < layers::kCount ? (std::uint32_t{1} << layer) : 0u;
}

constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
/// What a ray tests when no mask is given: every layer but "Ignore Raycast".
constexpr std::uint32_t kDefaultRaycastLayers = kAllLayers & ~layerBit(layers::IgnoreRaycast);

/// The layer's name from the table above ("" for an unnamed layer).
std::string_view layerName(int layer);
/// The layer with that name, or -1.
int layerFromName(std::string_view name);

}  // namespace lapida
