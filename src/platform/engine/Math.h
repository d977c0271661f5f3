/*
 * Provides small float value types for points, directions and colours, with the scalar helpers in
 * mathf built beside them. Arithmetic returns new values; only the compound assignments change
 * their left side. Angles are in degrees at the interface and become radians just around the sine
 * and cosine calls. Equality compares the floats exactly, without a tolerance.
 */
#pragma once
// Small vector math for a top-down 2D world (positions keep a z for draw order and the 3D wall test).
#include <algorithm>
#include <cmath>

namespace lapida {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Does not test for zero: a caller dividing by a length checks that length first, as
    // normalized() does.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root where lengths are only compared with each other.
    constexpr float sqrLength() const { return x * x + y * y; }
    /// Unit vector, or zero for vectors too short to have a direction.
    Vec2 normalized() const {
        float l = length();
        return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
    /// Angle in degrees of the direction (atan2), 0 along +x, counter-clockwise.
    static float angleDeg(Vec2 v) { return std::atan2(v.y, v.x) * kRad2Deg; }
    static Vec2 fromAngleDeg(float deg) { return {std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)}; }
    Vec2 rotated(float deg) const {
        // The usual rotation matrix, counter-clockwise for positive degrees: (1, 0) turned by 90
        // gives about (0, 1).
        float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
        return {x * c - y * s, x * s + y * c};
    }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Converts implicitly, so a Vec2 passed where a Vec3 is expected gets z = 0 unless a z is
    // given.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

namespace mathf {
// lo must not be greater than hi, as std::clamp requires.
inline float clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// t is held to 0..1, so the result stays between a and b: lerp(10, 20, 0.25) is 12.5 and lerp(10,
// 20, 3) is 20.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * clamp01(t); }
inline float moveTowards(float cur, float target, float maxDelta) {
    // Landing on the target when it is within one step prevents overshoot: with a step of 2, going
    // to 10, 3 becomes 5 and 9 becomes 10.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
inline Vec2 moveTowards(Vec2 cur, Vec2 target, float maxDelta) {
    Vec2 d = target - cur;
    float l = d.length();
    // The zero test matters for a negative maxDelta, which would otherwise reach the division
    // below with l = 0.
    if (l <= maxDelta || l == 0) return target;
    return cur + d / l * maxDelta;
}
/// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float deltaAngle(float from, float to) {
    float d = to - from;
    // fmod leaves a value under a turn as it is: the library call only for the rare larger one.
    if (!(std::fabs(d) < 360.0f)) d = std::fmod(d, 360.0f);
    // d is within one turn here, so a single correction is enough: from 350 to 10 gives -340, then
    // 20.
    if (d > 180) d -= 360;
    // The <= sends -180 to 180, so opposite directions have one answer.
    if (d <= -180) d += 360;
    return d;
}
}  // namespace mathf

}  // namespace lapida
