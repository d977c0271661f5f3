#pragma once
// Moves by position that cannot pass through walls. Whatever sets a position directly (the
// character's walk, the shots' flight) skips the physics step's contacts; in a long frame such a
// move can jump clean over a wall. A circle cast before the move keeps it on this side.
#include <cstdint>

#include "platform/engine/Math.h"

namespace lapida {

class GameObject;

enum class SweepEnd {
    /// Stop where the circle touches the first solid, then slide the rest of the move along it
    /// (a walking body).
    Slide,
    /// Stop with the circle's centre on the first solid's surface, overlapping it, so that the
    /// next physics step reports the contact (a shot).
    Enter,
};

/// Where a circle of `radius` at `from` may go when it wants to move by `delta`, against the
/// solid colliders of `layerMask`. Moves shorter than the circle's diameter cannot skip anything
/// and are returned unchanged without a query. `radius` should be a little under the body's own
/// so that a body resting against a wall does not count it as in the way.
Vec2 sweptMove(Vec2 from, Vec2 delta, float radius, std::uint32_t layerMask, SweepEnd end);

/// A shot's flight from where `shot` stands by `delta`, ending inside the first solid of
/// `layerMask` in its way (SweepEnd::Enter); its circle collider gives its size (no collider:
/// the plain move).
Vec2 sweptShotMove(const GameObject& shot, Vec2 delta, std::uint32_t layerMask);

}  // namespace lapida
