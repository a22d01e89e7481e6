#include "texture/pixel_image.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <fstream>

#include "platform/native_file_system.h"
#include "support/image_files.h"
#include "support/temp_dir.h"
#include "texture/image_library.h"

namespace morvex {
namespace {

using testing::ImageFormat;
using testing::MakePicture;
using testing::SaveImage;
using testing::TempDir;
using testing::TestPicture;

constexpr std::uint32_t kTopLeft = 0xFFFF0000;      // opaque red
constexpr std::uint32_t kTopRight = 0xFF00FF00;     // opaque green
constexpr std::uint32_t kBottomLeft = 0xFF0000FF;   // opaque blue
constexpr std::uint32_t kBottomRight = 0x80102030;  // half transparent

const TestPicture kCorners{2, 2, {kTopLeft, kTopRight, kBottomLeft, kBottomRight}};

class LoadImageTest : public ::testing::Test {
 protected:
  ImageLibrary library;
  TempDir dir;
  NativeFileSystem files;
  PixelImage image;
};

TEST_F(LoadImageTest, KeepsTheBottomRowFirstInEveryFormat) {
  struct Case {
    const char* name;
    ImageFormat format;
  } cases[] = {{"corners.png", ImageFormat::kPng}, {"corners.tga", ImageFormat::kTarga}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SaveImage(dir.File(c.name), c.format, kCorners));
    ASSERT_EQ(LoadImage(files, image, dir.File(c.name)), kImageLoaded);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (PixelWords{kBottomLeft, kBottomRight, kTopLeft, kTopRight}));
  }
}

// A 2 x 2 picture of four palette colours, red and green on the top row, blue and
// white below, as a GIF (its LZW codes packed by hand) and as an 8-bit PCX.
const std::vector<unsigned char> kFourColorGif = {
    'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,  // 2 x 2, a table of 4 colours
    0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,  // red, green, blue, white
    0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0,                       // the image at 0,0, 2 x 2
    2, 3, 0x44, 0x34, 0x05, 0,                             // 3-bit codes: clear 0 1 2, 4-bit: 3 end
    0x3B};

std::vector<unsigned char> FourColorPcx() {
  std::vector<unsigned char> file(128 + 4 + 1 + 768, 0);
  file[0] = 10;  // the format's mark, version 5, run-length coded, 8 bits a pixel
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[8] = 1;  // last column and last row
  file[10] = 1;
  file[65] = 1;  // one plane of 2 bytes a line, with a palette of colours
  file[66] = 2;
  file[68] = 1;
  // After the header the pixels, each byte below 0xC0 standing for itself, then
  // the palette's mark, 12, and its colours.
  const unsigned char rest[] = {0, 1, 2, 3, 12, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(rest), std::end(rest), file.begin() + 128);
  return file;
}

TEST_F(LoadImageTest, ReadsGifPcxAndJpegBottomRowFirst) {
  dir.Write("four.gif", kFourColorGif);
  dir.Write("four.pcx", FourColorPcx());
  for (const char* name : {"four.gif", "four.pcx"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(LoadImage(files, image, dir.File(name)), kImageLoaded);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (PixelWords{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
  }
  // Flat 8 x 8 blocks of black and white come through JPEG's compression unchanged.
  const TestPicture blocks =
      MakePicture(16, 16, [](int x, int y) { return (x < 8) == (y < 8) ? 0xFF000000u : 0xFFFFFFFFu; });
  ASSERT_TRUE(SaveImage(dir.File("blocks.jpg"), ImageFormat::kJpeg, blocks, 24));
  ASSERT_EQ(LoadImage(files, image, dir.File("blocks.jpg")), kImageLoaded);
  PixelWords bottomRowFirst;
  for (int y = 15; y >= 0; --y) {
    for (int x = 0; x < 16; ++x) bottomRowFirst.push_back(blocks.At(x, y));
  }
  EXPECT_EQ(image.pixels, bottomRowFirst);
}

TEST_F(LoadImageTest, GivesOpaqueAlphaToAnImageWithoutOne) {
  const TestPicture picture = MakePicture(3, 2, [](int x, int y) {
    return static_cast<std::uint32_t>(x * 80) << 16 | static_cast<std::uint32_t>(y * 200);
  });
  ASSERT_TRUE(SaveImage(dir.File("rgb.png"), ImageFormat::kPng, picture, 24));
  ASSERT_EQ(LoadImage(files, image, dir.File("rgb.png")), kImageLoaded);
  ASSERT_EQ(image.pixels.size(), 6u);
  // Stored row 0 is the picture's bottom row (y = 1).
  EXPECT_EQ(image.pixels[0], 0xFF0000C8u);
  EXPECT_EQ(image.pixels[2], 0xFFA000C8u);
  EXPECT_EQ(image.pixels[5], 0xFFA00000u);
  for (std::uint32_t p : image.pixels) EXPECT_EQ(p >> 24, 255u);
}

// The words the library's own 32-bit conversion gives for a file, bottom row first.
std::vector<std::uint32_t> LibraryWords(const std::string& path) {
  FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  FIBITMAP* converted = FreeImage_ConvertTo32Bits(loaded);
  const unsigned width = FreeImage_GetWidth(converted), height = FreeImage_GetHeight(converted);
  std::vector<std::uint32_t> words(std::size_t{width} * height);
  FreeImage_ConvertToRawBits(reinterpret_cast<BYTE*>(words.data()), converted, static_cast<int>(width * 4), 32,
                             0xFF0000, 0xFF00, 0xFF, FALSE);
  FreeImage_Unload(converted);
  FreeImage_Unload(loaded);
  return words;
}

// An 8-bit picture with a palette, which the library has to convert.
bool SavePalettised(const std::string& path, int width, int height) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 8);
  RGBQUAD* colors = FreeImage_GetPalette(bitmap);
  for (int i = 0; i < 256; ++i) {
    colors[i].rgbRed = static_cast<BYTE>(i * 7);
    colors[i].rgbGreen = static_cast<BYTE>(255 - i);
    colors[i].rgbBlue = static_cast<BYTE>(i * 3);
  }
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width; ++x) line[x] = static_cast<BYTE>(x * 31 + y * 17);
  }
  const bool saved = FreeImage_Save(FIF_BMP, bitmap, path.c_str(), 0) != FALSE;
  FreeImage_Unload(bitmap);
  return saved;
}

TEST_F(LoadImageTest, GivesTheWordsOfTheLibrarysOwnConversionAtEveryDepth) {
  // 24- and 32-bit bitmaps are copied straight into the record, others go
  // through the library's conversion: both must give what the conversion gives.
  std::mt19937 random(6);
  const TestPicture picture = MakePicture(7, 5, [&](int, int) { return static_cast<std::uint32_t>(random()); });
  struct Case {
    const char* name;
    ImageFormat format;
    int bitsPerPixel;
  } cases[] = {{"rgb.png", ImageFormat::kPng, 24},
               {"rgba.png", ImageFormat::kPng, 32},
               {"rgb.tga", ImageFormat::kTarga, 24},
               {"rgba.tga", ImageFormat::kTarga, 32},
               {"rgb.bmp", ImageFormat::kBitmap, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SaveImage(dir.File(c.name), c.format, picture, c.bitsPerPixel));
    ASSERT_EQ(LoadImage(files, image, dir.File(c.name)), kImageLoaded);
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_TRUE(std::ranges::equal(image.pixels, LibraryWords(dir.File(c.name))));
  }
  SCOPED_TRACE("palettised.bmp");
  ASSERT_TRUE(SavePalettised(dir.File("palettised.bmp"), 9, 3));
  ASSERT_EQ(LoadImage(files, image, dir.File("palettised.bmp")), kImageLoaded);
  EXPECT_EQ(image.pixels.size(), 27u);
  EXPECT_TRUE(std::ranges::equal(image.pixels, LibraryWords(dir.File("palettised.bmp"))));
}

TEST_F(LoadImageTest, IdentifiesTheFormatFromTheContentAndTakesThePathAsGiven) {
  // A PNG under a TGA name, in a folder whose name is not plain ASCII.
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("mur\xC3\xA9")));
  const std::string path = dir.File("mur\xC3\xA9/really png.tga");
  ASSERT_TRUE(SaveImage(path, ImageFormat::kPng, kCorners));
  ASSERT_EQ(LoadImage(files, image, path), kImageLoaded);
  EXPECT_EQ(image.pixels[2], kTopLeft);
}

TEST_F(LoadImageTest, RefusesWhatIsNoReadableImageAndLeavesTheRecordEmpty) {
  std::ofstream(dir.File("text.png")) << "this is no picture at all";
  std::ofstream(dir.File("empty.tga"));
  ASSERT_TRUE(SaveImage(dir.File("whole.png"), ImageFormat::kPng, kCorners));
  std::filesystem::copy_file(dir.File("whole.png"), dir.File("cut.png"));
  std::filesystem::resize_file(dir.File("cut.png"), 40);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder.png")));
  // Formats the run does not list are not decoded, whatever the file's name: a
  // valid PPM, and a PBM whose width overflows (it crashes the library's reader).
  std::ofstream(dir.File("ppm.png")) << "P3\n2 2\n255\n255 0 0 0 255 0 0 0 255 255 255 255\n";
  std::ofstream(dir.File("pbm.tga")) << "P4" << std::string(96, '9') << "gP12" << '\0';
  // A TGA whose image ID runs past its end: the library's reader returns a freed bitmap.
  std::ofstream(dir.File("short.tga")) << std::string("\x0c\x00\x0a\x00\x00\x00\x00\x00\x00", 9)
                                         << std::string("\x00\x00\xf7\x01\x00\x03\x00\x18\x02", 9);
#if !defined(_WIN32)
  // A FIFO would block the run forever if it were opened.
  ASSERT_EQ(::mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
#endif

  // The library must not print its complaints on its own.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  for (const char* name :
       {"text.png", "empty.tga", "cut.png", "ppm.png", "pbm.tga", "short.tga", "folder.png", "pipe.png", "missing.png"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(LoadImage(files, image, dir.File("whole.png")), kImageLoaded);
    EXPECT_EQ(LoadImage(files, image, dir.File(name)), kImageUnreadable);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LoadImageTest, ReleaseEmptiesTheRecordAndIsHarmlessTwice) {
  ASSERT_TRUE(SaveImage(dir.File("a.png"), ImageFormat::kPng, kCorners));
  ASSERT_EQ(LoadImage(files, image, dir.File("a.png")), kImageLoaded);
  ReleaseImage(image);
  ReleaseImage(image);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_EQ(image.pixels.capacity(), 0u) << "freed, not only emptied";
}

}  // namespace
}  // namespace morvex
