/*
 * Checks how the width and height asked for in a sidecar become a pair of divisors for a picture,
 * or a message saying why they can't. Each row of the table starts from the same scale of 8 x 8,
 * so a changed scale and one left alone can be told apart.
 */
#include "wal/sidecar_size.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace morvex {
namespace {

TEST(SidecarDownscale, DividesEachSideByAPowerOfTwoOrSaysWhyNot) {
  struct Case {
    // An absent side differs from 0: absent takes the divisor of the other side, while 0 is
    // refused as below 16. A width of 256 for a 1024 x 512 picture gives 1024 / 256 = 4 for both
    // sides, so the texture is 256 x 128.
    std::optional<std::uint32_t> width, height;
    std::int32_t pictureWidth, pictureHeight;
    Downscale scale;      // when it can be made
    const char* problem;  // nullptr: it can
  } cases[] = {
      {{}, {}, 1024, 1024, {8, 8}, nullptr},  // no size: the scale given stays
      {256, 256, 1024, 1024, {4, 4}, nullptr},
      {1024, {}, 1024, 512, {1, 1}, nullptr},
      {256, {}, 1024, 512, {4, 4}, nullptr},
      {{}, 64, 1024, 512, {8, 8}, nullptr},
      {512, 64, 1024, 512, {2, 8}, nullptr},
      {24, {}, 48, 32, {2, 2}, nullptr},
      {300, {}, 1024, 1024, {}, "\"width\" 300 is not 1024 divided by a power of two!"},
      {{}, 384, 1024, 768, {2, 2}, nullptr},
      {{}, 256, 1024, 768, {}, "\"height\" 256 is not 768 divided by a power of two!"},
      {{}, 300, 1024, 768, {}, "\"height\" 300 is not 768 divided by a power of two!"},
      {2048, {}, 1024, 1024, {}, "\"width\" 2048 is not 1024 divided by a power of two!"},
      {8, 8, 1024, 1024, {}, "\"width\" 8 is below 16!"},
      {256, 0, 1024, 1024, {}, "\"height\" 0 is below 16!"},
      {16, {}, 256, 64, {}, "\"width\" 16 makes the texture 16 x 4, below 16 a side!"},
      {{}, 16, 64, 256, {}, "\"height\" 16 makes the texture 4 x 16, below 16 a side!"},
  };
  for (const Case& c : cases) {
    // An absent side is printed as 0 here, the same as a side given as 0.
    SCOPED_TRACE(std::to_string(c.width.value_or(0)) + " " + std::to_string(c.height.value_or(0)) + " of " +
                 std::to_string(c.pictureWidth) + " x " + std::to_string(c.pictureHeight));
    SurfaceValues values;
    values.width = c.width;
    values.height = c.height;
    Downscale scale{8, 8};
    std::string problem;
    const bool made = SidecarDownscale(values, c.pictureWidth, c.pictureHeight, scale, problem);
    EXPECT_EQ(made, c.problem == nullptr);
    if (c.problem == nullptr) {
      EXPECT_EQ(scale, c.scale);
      EXPECT_EQ(problem, "");
    } else {
      // The exact text matters, as it tells which rule refused the size: 8 divides 1024 by 128, a
      // power of two, and fails only for being below 16.
      EXPECT_EQ(problem, c.problem);
      EXPECT_EQ(scale, (Downscale{8, 8})) << "left as it was";
    }
  }
}

}  // namespace
}  // namespace morvex
