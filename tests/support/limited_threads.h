#pragma once

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/thread_starter.h"

namespace morvex::testing {

// A system that grants only `granted` threads, and counts what was asked.
class LimitedThreads : public ThreadStarter {
 public:
  explicit LimitedThreads(unsigned granted) : granted_(granted) {}

  bool Start(std::vector<std::jthread>& threads, std::function<void()> work) override {
    ++asked;
    if (started == granted_) return false;
    ++started;
    return ThreadStarter::Start(threads, std::move(work));
  }

  unsigned asked = 0;
  unsigned started = 0;

 private:
  unsigned granted_;
};

}  // namespace morvex::testing
