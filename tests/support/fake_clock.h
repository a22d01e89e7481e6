#pragma once

#include "platform/clock.h"

namespace morvex::testing {

// A clock that moves only by `step` seconds per reading.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double step = 0.0) : step_(step) {}
  double Seconds() override { return now_ += step_; }

 private:
  double step_;
  double now_ = 0.0;
};

}  // namespace morvex::testing
