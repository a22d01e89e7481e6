#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace morvex {

class FileSystem;

// A decoded image: 0xAARRGGBB words, row after row, the BOTTOM row of the picture
// first (the image library's own order); pixel (x, stored row y) is
// pixels[y * width + x].
struct PixelImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// LoadImage results.
constexpr int kImageLoaded = 0;
constexpr int kImageUnreadable = 1;

// Decodes any format the image library knows, identified from the file's content.
// The record is released first, so a failed load leaves it empty.
int LoadImage(FileSystem& files, PixelImage& image, std::string_view path);
void ReleaseImage(PixelImage& image);

}  // namespace morvex
