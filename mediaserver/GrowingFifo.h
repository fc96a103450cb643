// The storage of the packet and frame queues: a first-in first-out queue of
// owning handles in one array that grows by a fixed step when a push finds it
// full and never shrinks. Moving a handle takes or releases no data reference.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

template <class Handle>
class CGrowingFifo {
 public:
  CGrowingFifo(uint32_t capacity, uint32_t step)
      : capacity_(capacity), step_(step ? step : 1), array_(new Handle[capacity]) {}

  // Appends item as the newest entry.
  void Push(Handle item) {
    if (count_ == capacity_) grow();
    array_[count_++] = std::move(item);
  }
  // false when empty (out untouched); otherwise the oldest entry moves to out
  // and the others move one place toward the front.
  bool PopFront(Handle& out) {
    if (count_ == 0) return false;
    out = std::move(array_[0]);
    for (uint32_t i = 1; i < count_; ++i) array_[i - 1] = std::move(array_[i]);
    --count_;
    return true;
  }
  // Releases every entry; the capacity stays.
  void Clear() {
    for (uint32_t i = 0; i < count_; ++i) array_[i].reset();
    count_ = 0;
  }
  // The newest entry, still held here; NULL when empty.
  auto* Back() const { return count_ ? array_[count_ - 1].get() : nullptr; }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Step() const { return step_; }

 private:
  void grow() {
    const uint32_t newCapacity = capacity_ + step_;
    std::unique_ptr<Handle[]> bigger(new Handle[newCapacity]);
    for (uint32_t i = 0; i < count_; ++i) bigger[i] = std::move(array_[i]);
    array_ = std::move(bigger);
    capacity_ = newCapacity;
  }

  uint32_t capacity_;
  uint32_t count_ = 0;
  uint32_t step_;
  std::unique_ptr<Handle[]> array_;
};
