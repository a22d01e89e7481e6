#include "image/png_unfilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace morvex {
namespace {

// Bytes drawn from the whole range, and from a few close values and the
// extremes, where the Paeth predictor's ties and wrapping sums lie.
struct ByteMix {
  const char* name;
  std::uint8_t (*draw)(std::uint32_t random);
};
constexpr ByteMix kMixes[] = {
    {"any byte", [](std::uint32_t r) { return static_cast<std::uint8_t>(r); }},
    {"0 to 2", [](std::uint32_t r) { return static_cast<std::uint8_t>(r % 3); }},
    {"0 or 255", [](std::uint32_t r) { return static_cast<std::uint8_t>((r & 1) != 0 ? 255 : 0); }},
};

std::vector<std::size_t> RowLengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 70; ++n) lengths.push_back(n);
  for (const std::size_t n : {255u, 256u, 767u, 768u, 769u, 1000u}) lengths.push_back(n);
  return lengths;
}

// Every filter, every pixel width and many row lengths, whole pixels or not,
// whole registers or not: the first row of a pass (prior row zero) and the next.
// The rows are sized exactly, so the sanitizer sees a read or write past them.
TEST(UnfilterPngRow, GivesTheBytesOfTheScalarCodeForEveryFilterWidthAndLength) {
  std::mt19937 random(27);
  for (const ByteMix& mix : kMixes) {
    for (const std::size_t length : RowLengths()) {
      for (std::size_t bpp = 1; bpp <= 8; ++bpp) {
        for (std::uint8_t filter = 0; filter < kPngFilterCount; ++filter) {
          std::vector<std::uint8_t> prior(length, 0);
          for (int row = 0; row < 2; ++row) {
            std::vector<std::uint8_t> in(length);
            for (std::uint8_t& byte : in) byte = mix.draw(static_cast<std::uint32_t>(random()));
            std::vector<std::uint8_t> vector(length, 0xA5), scalar(length, 0xA5);
            UnfilterPngRow(filter, in.data(), prior.data(), vector.data(), length, bpp);
            UnfilterPngRowScalar(filter, in.data(), prior.data(), scalar.data(), length, bpp);
            ASSERT_EQ(vector, scalar) << mix.name << ", filter " << int{filter} << ", " << bpp << " bytes a pixel, "
                                      << length << " bytes, row " << row;
            prior = scalar;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvex
