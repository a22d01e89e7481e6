#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/large_pages.h"

namespace morvex {

class FileSystem;

using PixelWords = std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>>;

// A decoded image: 0xAARRGGBB words, row after row, the BOTTOM row of the picture
// first (the image library's own order); pixel (x, stored row y) is
// pixels[y * width + x].
struct PixelImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  PixelWords pixels;
};

// LoadImage results.
constexpr int kImageLoaded = 0;
constexpr int kImageUnreadable = 1;

// Decodes any format the image library knows, identified from the file's content,
// into the words the library's 32-bit conversion gives. The record is released
// first, so a failed load leaves it empty.
int LoadImage(FileSystem& files, PixelImage& image, std::string_view path);
void ReleaseImage(PixelImage& image);

}  // namespace morvex
