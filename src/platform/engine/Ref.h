#pragma once
// Weak references to engine objects: they test as null once their target is destroyed, so a
// field that outlives what it points at never dangles.
#include <memory>

namespace lapida {

/// Base of everything the engine can destroy (objects and components).
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    virtual ~Lifetime() = default;
    bool alive() const { return token_ != nullptr; }
    std::weak_ptr<void> token() const { return token_; }

protected:
    /// Marks the object dead: every Ref to it reads null from now on.
    void expire() { token_.reset(); }

private:
    std::shared_ptr<void> token_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) token_ = static_cast<const Lifetime*>(p)->token();
    }
    template <class U>
    Ref(const Ref<U>& o) : ptr_(o.get()), token_(o.rawToken()) {}

    T* get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; token_.reset(); }
    const std::weak_ptr<void>& rawToken() const { return token_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> token_;
};

}  // namespace lapida
