#include "platform/processors.h"

#include <gtest/gtest.h>

#include "platform/memory_size.h"

namespace morvex {
namespace {

TEST(UsableProcessors, IsAtLeastOne) { EXPECT_GE(UsableProcessors(), 1u); }

// Every machine the suite runs on has more than 64 MiB and tells its size.
TEST(UsableMemory, IsTold) { EXPECT_GT(UsableMemory(), std::uint64_t{64} << 20); }

}  // namespace
}  // namespace morvex
