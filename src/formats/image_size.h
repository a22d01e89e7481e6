#pragma once

#include <cstdint>

namespace morvex {

// A width and height as a file claims them, before anything is decoded.
struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  std::uint64_t Pixels() const { return std::uint64_t{width} * height; }
};

}  // namespace morvex
