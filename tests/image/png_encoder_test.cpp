#include "image/png_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "image/image_library.h"
#include "image/png_decoder.h"

namespace morvex {
namespace {

// Odd sizes, asymmetric samples: every byte of every pixel from its place.
std::vector<std::uint8_t> Samples(std::uint32_t width, std::uint32_t height, std::size_t channels) {
  std::vector<std::uint8_t> rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::size_t c = 0; c < channels; ++c) rows.push_back(static_cast<std::uint8_t>(x * 7 + y * 31 + c * 85));
    }
  }
  return rows;
}

// The words a decoder gives for the samples: bottom row first.
PixelWords Expected(const std::vector<std::uint8_t>& rows, std::uint32_t width, std::uint32_t height,
                    std::size_t channels) {
  PixelWords words;
  for (std::uint32_t y = height; y-- > 0;) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &rows[(std::size_t{y} * width + x) * channels];
      const std::uint32_t alpha = channels == 4 ? p[3] : 255;
      words.push_back(alpha << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  }
  return words;
}

TEST(PngEncoderTest, WritesFilesThatBothDecodersReadBack) {
  static const ImageLibrary imageLibrary;
  struct Case {
    std::uint32_t width, height;
    PngSamples samples;
  } cases[] = {{1, 1, PngSamples::kRgb}, {13, 7, PngSamples::kRgb}, {13, 7, PngSamples::kRgba},
               {300, 201, PngSamples::kRgba}, {1, 65, PngSamples::kRgb}};
  for (const Case& c : cases) {
    const std::size_t channels = c.samples == PngSamples::kRgba ? 4 : 3;
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(channels));
    const std::vector<std::uint8_t> rows = Samples(c.width, c.height, channels);
    const std::vector<std::uint8_t> file = EncodePng(c.width, c.height, c.samples, rows);
    ASSERT_FALSE(file.empty());
    PixelImage ours, loaded;
    ASSERT_EQ(DecodePng(file, ours), DecodeResult::kDecoded);
    EXPECT_EQ(ours.pixels, Expected(rows, c.width, c.height, channels));
    testing::MemoryFileSystem files;
    files.AddFile("encoded.png", file);
    ASSERT_EQ(LoadImage(files, loaded, "encoded.png"), kImageLoaded);
    EXPECT_EQ(loaded.pixels, ours.pixels);
  }
}

TEST(PngEncoderTest, RefusesSizesTheRowsDoNotMatch) {
  const std::vector<std::uint8_t> rows(12 * 3);
  EXPECT_TRUE(EncodePng(0, 12, PngSamples::kRgb, {}).empty());
  EXPECT_TRUE(EncodePng(3, 4, PngSamples::kRgba, rows).empty());
  EXPECT_TRUE(EncodePng(3, 5, PngSamples::kRgb, rows).empty());
  EXPECT_TRUE(EncodePng(0x80000000u, 1, PngSamples::kRgb, rows).empty());
  EXPECT_FALSE(EncodePng(3, 4, PngSamples::kRgb, rows).empty());
}

}  // namespace
}  // namespace morvex
