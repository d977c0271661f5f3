#pragma once
// A field of a collider or rigid body that game code writes directly (`col.radius = 0.3f`). It
// reads as its value; every write that changes it also counts on one shared counter, so the sync
// before a step sees at a glance that no such field anywhere has changed since the last step, and
// then compares none of them (a crowd's bodies are written by forces, almost never by fields).
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace lapida {

namespace physics_detail {
/// Writes to watched fields, and moves asked of rigid bodies, since the program started.
inline std::uint64_t fieldWrites = 0;
}  // namespace physics_detail

template <class T>
class WatchedField {
  public:
    WatchedField() = default;
    WatchedField(T v) : v_(std::move(v)) {}  // implicit: made like the plain field it stands for
    // Declared, so that a field is never handed to a "..." function as raw bytes.
    WatchedField(const WatchedField& o) : v_(o.v_) {}
    WatchedField& operator=(const WatchedField& o) { return *this = o.v_; }
    /// Writing the value the field holds counts nothing (game code often sets one every frame).
    WatchedField& operator=(T v) {
        const bool same = holds(v);
        v_ = std::move(v);
        if (!same) ++physics_detail::fieldWrites;
        return *this;
    }

    operator const T&() const { return v_; }  // implicit: read like the plain field it stands for
    const T& get() const { return v_; }
    /// Members of the value (`col.offset->x`); writing goes through assignment only.
    const T* operator->() const { return &v_; }

    /// Holds `v`: bit for bit for plain values (a float's -0 differs from 0, a NaN equals the
    /// same NaN), so a value the world applied is compared just as a write is.
    bool holds(const T& v) const {
        if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= 8 &&
                      (sizeof(T) & (sizeof(T) - 1)) == 0) {
            // As one integer each: a load and a compare (the sync makes a few per collider).
            using Bits = std::conditional_t<
                sizeof(T) == 1, std::uint8_t,
                std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                   std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                      std::uint64_t>>>;
            Bits a, b;
            std::memcpy(&a, &v_, sizeof a);
            std::memcpy(&b, &v, sizeof b);
            return a == b;
        } else if constexpr (std::is_trivially_copyable_v<T>) {
            return std::memcmp(&v_, &v, sizeof(T)) == 0;
        } else {
            return v_ == v;
        }
    }

  private:
    T v_{};
};

}  // namespace lapida
