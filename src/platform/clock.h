#pragma once

namespace morvex {

class Clock {
 public:
  virtual ~Clock() = default;
  // Fractional seconds from a monotonic counter; only differences mean anything.
  virtual double Seconds() = 0;
};

class MonotonicClock final : public Clock {
 public:
  double Seconds() override;
};

}  // namespace morvex
