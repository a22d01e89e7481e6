#include "color/table_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "color/palette.h"
#include "color/table_keys.h"

namespace morvex {
namespace {

// Every version against the table read byte by byte: rows shorter and longer
// than one gather, keys at both ends of the table, alphas on either side of
// each threshold, runs of one colour. Each byte of the table differs from its neighbours, so a
// byte taken from the wrong place in its word shows.
TEST(LookUpTableRow, GivesTheTableByteOrTheTransparentIndexOnEveryPath) {
  ColorTable table(kTable24Size);
  for (std::uint32_t key = 0; key < kTable24Size; ++key)
    table[key] = static_cast<std::uint8_t>(key * 2654435761u >> 24);
  std::vector<std::uint32_t> colors = {0xFF000000, 0x80000001, 0x7F000002, 0x00000003, 0xFFFFFFFF,
                                       0x01FFFFFE, 0x80FFFFFD, 0xFFFFFFFC, 0x7FFFFFFB};
  std::mt19937 random(11);
  const std::uint32_t alphas[] = {0, 1, 127, 128, 255};
  const auto addRandom = [&](std::size_t until) {
    while (colors.size() < until) colors.push_back(alphas[random() % 5] << 24 | (random() & 0xFFFFFF));
  };
  // Then runs of one colour as long as a gather, one of them transparent
  // under the higher thresholds.
  addRandom(16);
  colors.insert(colors.end(), 16, 0xFFFFFFFF);
  colors.insert(colors.end(), 16, 0x7F123457);
  addRandom(53);

  for (const TableRowPath path : {TableRowPath::kPortable, TableRowPath::kAvx512}) {
    if (!TableRowPathSupported(path)) continue;
    for (const std::uint32_t threshold : {0u, 1u, 128u, 256u}) {
      for (const std::size_t count :
           {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, colors.size()}) {
        SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)) + ", threshold " + std::to_string(threshold) +
                     ", " + std::to_string(count) + " colours");
        std::vector<std::uint8_t> expected(count + 1, 77), out(count + 1, 77);
        for (std::size_t k = 0; k < count; ++k) {
          expected[k] = colors[k] >> 24 < threshold ? kTransparentIndex : table[colors[k] & 0xFFFFFF];
        }
        LookUpTableRow(path, table.data(), colors.data(), count, threshold, out.data());
        EXPECT_EQ(out, expected);
      }
    }
  }
  EXPECT_TRUE(TableRowPathSupported(FastestTableRowPath()));
}

}  // namespace
}  // namespace morvex
