#include "run/ordered_work.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace morvex {
namespace {

// What a preparation throws reaches the caller at its item's turn, after every
// earlier item was finished, and the workers are stopped.
TEST(RunInOrder, ThrowsAPreparationsExceptionInOrder) {
  std::vector<std::size_t> finished;
  EXPECT_THROW(RunInOrder(
                   50, 4,
                   [](std::size_t i) {
                     if (i == 7) throw std::bad_alloc();
                     return i;
                   },
                   [&](std::size_t i, std::size_t) { finished.push_back(i); }),
               std::bad_alloc);
  EXPECT_EQ(finished, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace morvex
