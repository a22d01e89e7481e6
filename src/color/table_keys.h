#pragma once

#include <cstdint>

namespace morvex {

// The two sizes a conversion table comes in; the size tells its keys.
constexpr std::uint32_t kTable16Size = 65536;
constexpr std::uint32_t kTable24Size = 16777216;

inline std::uint32_t Key24(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red << 16 | green << 8 | blue;
}
inline std::uint32_t Key16(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return (red / 15) << 10 | (green / 15) << 5 | blue / 15;
}

}  // namespace morvex
