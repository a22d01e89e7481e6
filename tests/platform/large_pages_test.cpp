/*
 * Exercises the block functions directly and then through vectors that use LargePageAllocator. A
 * block is freed with the same byte count it was allocated with.
 */
#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace morvex {
namespace {

TEST(AllocateBlock, GivesWritableBlocksAndLargeOnesOnWholeBoundaries) {
  // The sizes sit on both sides of kLargeBlockSize, because only blocks of at least that size
  // promise an aligned address; the odd five bytes cover a length that is no whole multiple.
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, kLargeBlockSize - 1, kLargeBlockSize,
                                  std::size_t{16} << 20, (std::size_t{16} << 20) + 5}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(bytes));
    ASSERT_NE(block, nullptr);
    if (bytes >= kLargeBlockSize) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlockSize, 0u);
    }
    std::memset(block, 0xAB, bytes);
    EXPECT_EQ(block[0], 0xAB);
    EXPECT_EQ(block[bytes - 1], 0xAB);
    FreeBlock(block, bytes);
  }
  // A null block of zero bytes must be accepted.
  FreeBlock(nullptr, 0);
}

TEST(LargePageAllocator, KeepsTheValuesAVectorIsGiven) {
  std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> bytes(kLargeBlockSize + 3, 9);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 9), static_cast<std::ptrdiff_t>(kLargeBlockSize + 3));
  bytes.assign(100, 4);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>>(100, 4)));
  std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> words{1, 2, 3};
  // Growing past the three initial elements may move them to a new block, and their values must
  // survive that.
  words.push_back(4);
  EXPECT_EQ(words, (std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace morvex
