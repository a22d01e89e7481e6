/*
 * Encodes generated pictures to PNG, reads them back through FreeImage and compares size and every
 * RGBA byte with the input, so a mistake shared by this project's own encoder and decoder cannot
 * hide. Both round-trip tests go through Decode, which fills a Decoded with rows from the top
 * down. Sizes, palettes or alpha tables that do not fit together must give an empty result.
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
  const ImageLibrary library;
  FIMEMORY* memory = FreeImage_OpenMemory(png.data(), static_cast<DWORD>(png.size()));
  // PNG_IGNOREGAMMA keeps the samples as stored; a gamma correction would break the exact
  // comparison.
  FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_IGNOREGAMMA);
  FreeImage_CloseMemory(memory);
  if (bitmap == nullptr) return false;
  if (FreeImage_GetBPP(bitmap) == 8) {
    // A palette picture, its colours and their alpha as the library applies them.
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap);
    FreeImage_Unload(bitmap);
    bitmap = converted;
  }
  // Any other depth leaves rgba empty and makes the function return false, though width and height
  // are already set.
  const bool rgba = FreeImage_GetBPP(bitmap) == 32;
  decoded.width = FreeImage_GetWidth(bitmap);
  decoded.height = FreeImage_GetHeight(bitmap);
  for (unsigned y = 0; rgba && y < decoded.height; ++y) {
    for (unsigned x = 0; x < decoded.width; ++x) {
      RGBQUAD pixel{};
      // FreeImage counts rows from the bottom, so y = 0 reads scanline height - 1, the top one.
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
    // i * 37 alone repeats every 256 bytes, exactly one row of the 64-wide picture, and swapped
    // rows would go unnoticed; i / 7 makes the rows differ. At i = 7 the sum is 259 + 1 = 260,
    // stored as 4.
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

TEST(EncodePalettePng, DecodesToThePaletteColoursAndAlphas) {
  std::vector<std::uint8_t> colors, alphas(256, 255);
  for (unsigned i = 0; i < 256; ++i)
    colors.insert(colors.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
  alphas[255] = 0;
  alphas[3] = 128;
  for (const auto& [width, height] : {std::pair{1u, 1u}, {17u, 3u}, {256u, 2u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    std::vector<std::uint8_t> indices(std::size_t{width} * height), rgba;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      // Pixel 0 has index 3, so even the 1 x 1 picture tests the half-transparent entry. The step
      // 31 is odd, so 256 pixels in a row reach every index; the transparent 255 first comes at i
      // = 132, in the largest picture alone.
      indices[i] = static_cast<std::uint8_t>(i * 31 + 3);
      rgba.insert(rgba.end(), {colors[indices[i] * 3u], colors[indices[i] * 3u + 1], colors[indices[i] * 3u + 2],
                               alphas[indices[i]]});
    }
    Decoded decoded;
    ASSERT_TRUE(Decode(EncodePalettePng(width, height, indices, colors, alphas), decoded));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.rgba, rgba);
  }
  // In turn: no palette, 257 colours, three alphas for two colours, and four indices where 3 x 2
  // needs six.
  const std::vector<std::uint8_t> four(4);
  EXPECT_TRUE(EncodePalettePng(2, 2, four, {}, {}).empty());
  EXPECT_TRUE(EncodePalettePng(2, 2, four, std::vector<std::uint8_t>(3 * 257), {}).empty());
  EXPECT_TRUE(EncodePalettePng(2, 2, four, std::vector<std::uint8_t>(6), std::vector<std::uint8_t>(3)).empty());
  EXPECT_TRUE(EncodePalettePng(3, 2, four, colors, alphas).empty());
}

TEST(EncodePng, RefusesSizesThatDoNotMatchThePixels) {
  // Sixteen bytes are exactly 2 x 2 pixels, so the last call shows that the same buffer passes
  // once the size fits.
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
