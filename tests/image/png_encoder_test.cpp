/*
 * Checks the PNG encoder by a round trip: RGBA bytes are encoded, FreeImage reads them back, and
 * size and pixels must be unchanged. Decode does the reading and turns the rows into the encoder's
 * top-first order. Sizes that do not fit the pixel data must give an empty result.
 */
#include "image/png_encoder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/image_library.h"

namespace morvex {
namespace {

struct Decoded {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgba;  // top row first
};

// Read back by another library, which checks the chunks' CRCs and the zlib stream.
bool Decode(std::vector<std::uint8_t> png, Decoded& decoded) {
  // Declared first, so it is destroyed after the FreeImage calls below are done.
  const ImageLibrary library;
  FIMEMORY* memory = FreeImage_OpenMemory(png.data(), static_cast<DWORD>(png.size()));
  FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_IGNOREGAMMA);
  FreeImage_CloseMemory(memory);
  if (bitmap == nullptr) return false;
  const bool rgba = FreeImage_GetBPP(bitmap) == 32;
  decoded.width = FreeImage_GetWidth(bitmap);
  decoded.height = FreeImage_GetHeight(bitmap);
  for (unsigned y = 0; rgba && y < decoded.height; ++y) {
    for (unsigned x = 0; x < decoded.width; ++x) {
      RGBQUAD pixel{};
      // FreeImage counts rows from the bottom: with height 2, y = 0 reads row 1.
      FreeImage_GetPixelColor(bitmap, x, decoded.height - 1 - y, &pixel);
      decoded.rgba.insert(decoded.rgba.end(), {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue, pixel.rgbReserved});
    }
  }
  FreeImage_Unload(bitmap);
  return rgba;
}

TEST(EncodePng, DecodesToTheSamePixels) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  } cases[] = {{1, 1}, {3, 2}, {2, 5}, {64, 64}, {257, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Every byte value in every channel, alpha 0 with a colour included: the
    // colour under a transparent pixel must survive too.
    std::vector<std::uint8_t> rgba(std::size_t{c.width} * c.height * 4);
    // A row of the 64 x 64 case is 256 bytes, over which i * 37 repeats; i / 7 makes the rows
    // differ, so swapped rows show.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    const std::vector<std::uint8_t> png = EncodePng(c.width, c.height, rgba);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    Decoded decoded;
    ASSERT_TRUE(Decode(png, decoded));
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.rgba, rgba);
  }
}

TEST(EncodePng, RefusesSizesThatDoNotMatchThePixels) {
  // Room for four pixels: 2 x 3 needs 24 bytes and 3 x 1 only 12. For 0x80000000 x 1 the byte
  // count is 2^33, which is 0 in 32 bits.
  const std::vector<std::uint8_t> four(16);
  EXPECT_TRUE(EncodePng(0, 4, {}).empty());
  EXPECT_TRUE(EncodePng(4, 0, {}).empty());
  EXPECT_TRUE(EncodePng(2, 3, four).empty());
  EXPECT_TRUE(EncodePng(3, 1, four).empty());
  EXPECT_TRUE(EncodePng(0x80000000u, 1, four).empty());
  EXPECT_FALSE(EncodePng(2, 2, four).empty());
}

}  // namespace
}  // namespace morvex
