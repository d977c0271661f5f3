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
        const bool same = sameAs(v);
        v_ = std::move(v);
        if (!same) ++physics_detail::fieldWrites;
        return *this;
    }

    operator const T&() const { return v_; }  // implicit: read like the plain field it stands for
    const T& get() const { return v_; }
    /// Members of the value (`col.offset->x`); writing goes through assignment only.
    const T* operator->() const { return &v_; }

  private:
    // Bit for bit where the world compares so (a float's -0 is a change, a NaN over the same NaN
    // is not).
    bool sameAs(const T& v) const {
        if constexpr (std::is_trivially_copyable_v<T>) {
            return std::memcmp(&v_, &v, sizeof(T)) == 0;
        } else {
            return v_ == v;
        }
    }

    T v_{};
};

}  // namespace lapida
