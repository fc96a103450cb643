// Adds up mouse-wheel deltas into whole steps. A wheel notch is 120 units;
// touchpads and high-resolution wheels send small deltas that must add up
// instead of each counting as a full step. A change of direction drops what
// was gathered the other way, so a reversal takes effect at once.
#pragma once

namespace controls {

class WheelAccumulator {
 public:
  static constexpr int kStep = 120;

  // Adds a delta; returns the whole steps it completes (negative for the
  // other direction, 0 while a step is still being gathered).
  int Add(int delta) {
    if ((delta > 0 && pending_ < 0) || (delta < 0 && pending_ > 0)) pending_ = 0;
    pending_ += delta;
    const int steps = pending_ / kStep;  // truncates toward zero
    pending_ -= steps * kStep;
    return steps;
  }
  void Reset() { pending_ = 0; }
  int Pending() const { return pending_; }

 private:
  int pending_ = 0;
};

}  // namespace controls
