#pragma once
// A pool's free list: first in, first out, in one ring of kept storage. A deque used as a queue
// gives a block back to the heap and takes a new one every few dozen recycles; this grows only
// when more objects are free at once than ever before.
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace lapida {

template <class T>
class PoolQueue {
  public:
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const_iterator() = default;
        const_iterator(const PoolQueue* q, std::size_t i) : q_(q), i_(i) {}
        reference operator*() const { return (*q_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

      private:
        const PoolQueue* q_ = nullptr;
        std::size_t i_ = 0;
    };

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const T& operator[](std::size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    void push_back(T v) {
        if (size_ == ring_.size()) grow();
        ring_[(head_ + size_) & (ring_.size() - 1)] = std::move(v);
        ++size_;
    }
    void pop_front() {
        head_ = (head_ + 1) & (ring_.size() - 1);
        --size_;
    }
    /// Takes every `v` out, keeping the order of the rest.
    void remove(const T& v) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i)
            if (!((*this)[i] == v)) at(kept++) = (*this)[i];
        size_ = kept;
    }

  private:
    T& at(std::size_t i) { return ring_[(head_ + i) & (ring_.size() - 1)]; }
    void grow() {
        std::vector<T> bigger(ring_.empty() ? 16 : ring_.size() * 2);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(at(i));
        ring_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<T> ring_;  // a power of two long
    std::size_t head_ = 0, size_ = 0;
};

}  // namespace lapida
