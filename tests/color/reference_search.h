#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "color/palette.h"

// The nearest-colour search in its plain forms, which the fast code must match
// byte for byte: tests and the benchmark compare against them. Like every
// search of the program they choose among the opaque colours only, the indices
// below kTransparentIndex.
namespace morvex::reference {

inline std::span<const std::uint32_t> OpaqueColors(std::span<const std::uint32_t> colors) {
  return colors.first(std::min(colors.size(), kOpaqueColors));
}

// Square roots in double precision, starting from 32767.0; only a strictly
// smaller distance replaces the chosen colour.
inline std::uint8_t LiteralNearest(std::span<const std::uint32_t> palette, std::int32_t red, std::int32_t green,
                                   std::int32_t blue) {
  const std::span<const std::uint32_t> colors = OpaqueColors(palette);
  double best = 32767.0;
  std::uint8_t chosen = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const std::int32_t dr = red - static_cast<std::int32_t>(colors[i] >> 16 & 255);
    const std::int32_t dg = green - static_cast<std::int32_t>(colors[i] >> 8 & 255);
    const std::int32_t db = blue - static_cast<std::int32_t>(colors[i] & 255);
    const double distance = std::sqrt(static_cast<double>(dr * dr + dg * dg + db * db));
    if (distance < best) {
      best = distance;
      chosen = static_cast<std::uint8_t>(i);
    }
  }
  return chosen;
}

// The same choice from integer squared distances.
inline std::uint8_t IntegerNearest(std::span<const std::uint32_t> palette, std::int32_t red, std::int32_t green,
                                   std::int32_t blue) {
  const std::span<const std::uint32_t> colors = OpaqueColors(palette);
  std::int32_t best = INT32_MAX;
  std::uint8_t chosen = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const std::int32_t dr = red - static_cast<std::int32_t>(colors[i] >> 16 & 255);
    const std::int32_t dg = green - static_cast<std::int32_t>(colors[i] >> 8 & 255);
    const std::int32_t db = blue - static_cast<std::int32_t>(colors[i] & 255);
    const std::int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      chosen = static_cast<std::uint8_t>(i);
    }
  }
  return chosen;
}

struct KeyColor {
  std::int32_t red, green, blue;
};

// The colour a table key stands for: 8-bit channels, or 5-bit fields times 15.
inline KeyColor ColorOfKey(bool sixteenBit, std::uint32_t key) {
  if (sixteenBit) {
    return {static_cast<std::int32_t>(key >> 10 & 31) * 15, static_cast<std::int32_t>(key >> 5 & 31) * 15,
            static_cast<std::int32_t>(key & 31) * 15};
  }
  return {static_cast<std::int32_t>(key >> 16 & 255), static_cast<std::int32_t>(key >> 8 & 255),
          static_cast<std::int32_t>(key & 255)};
}

// A whole table by the integer search, key by key, with each colour's red and
// green part of the distance worked out once per row of blue values.
inline std::vector<std::uint8_t> ReferenceTable(std::span<const std::uint32_t> palette, bool sixteenBit) {
  const std::span<const std::uint32_t> colors = OpaqueColors(palette);
  std::vector<std::uint8_t> table(sixteenBit ? 65536u : 16777216u);
  const std::uint32_t rows = sixteenBit ? 2048u : 65536u;
  const std::uint32_t width = sixteenBit ? 32u : 256u;
  std::vector<std::int32_t> partial(colors.size());
  for (std::uint32_t row = 0; row < rows; ++row) {
    const KeyColor first = ColorOfKey(sixteenBit, row * width);
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const std::int32_t dr = first.red - static_cast<std::int32_t>(colors[i] >> 16 & 255);
      const std::int32_t dg = first.green - static_cast<std::int32_t>(colors[i] >> 8 & 255);
      partial[i] = dr * dr + dg * dg;
    }
    for (std::uint32_t b = 0; b < width; ++b) {
      const std::int32_t blue = ColorOfKey(sixteenBit, b).blue;
      std::int32_t best = INT32_MAX;
      std::uint8_t chosen = 0;
      for (std::size_t i = 0; i < colors.size(); ++i) {
        const std::int32_t db = blue - static_cast<std::int32_t>(colors[i] & 255);
        const std::int32_t distance = partial[i] + db * db;
        if (distance < best) {
          best = distance;
          chosen = static_cast<std::uint8_t>(i);
        }
      }
      table[row * width + b] = chosen;
    }
  }
  return table;
}

}  // namespace morvex::reference
