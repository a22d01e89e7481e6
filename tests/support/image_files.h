#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

enum class ImageFormat { kPng, kTarga, kBitmap, kJpeg };

// A picture for a test, 0xAARRGGBB words given TOP row first, the way one reads it.
struct TestPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> topRowFirst;

  std::uint32_t At(int x, int yFromTop) const { return topRowFirst[static_cast<std::size_t>(yFromTop * width + x)]; }
};

// Every pixel from f(x, yFromTop).
template <typename F>
TestPicture MakePicture(int width, int height, F f) {
  TestPicture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.topRowFirst.push_back(f(x, y));
  }
  return picture;
}

// Saves through the image library itself; 24 bits per pixel drops the alpha
// (and is the only depth JPEG takes).
bool SaveImage(const std::string& path, ImageFormat format, const TestPicture& picture, int bitsPerPixel = 32);
// The same file's bytes, encoded in memory; none on failure.
std::vector<std::uint8_t> EncodeImage(ImageFormat format, const TestPicture& picture, int bitsPerPixel = 32);

}  // namespace morvex::testing
