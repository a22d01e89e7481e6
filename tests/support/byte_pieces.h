#pragma once

#include <cstdint>
#include <vector>

namespace morvex::testing {

// A file spelled out in a test piece by piece: bytes joined with +, numbers in
// either byte order.
using Bytes = std::vector<std::uint8_t>;

// Reserved first: without it GCC 12 warns of an overflow in the inlined copy
// that cannot happen.
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.reserve(a.size() + b.size());
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Le16(unsigned value) { return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}; }
inline Bytes Le32(std::uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }
inline Bytes Be16(unsigned value) { return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}; }
inline Bytes Be32(std::uint32_t value) { return Be16(value >> 16) + Be16(value & 0xFFFF); }

}  // namespace morvex::testing
