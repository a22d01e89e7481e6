#include "image/image_loader.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>

#include "platform/memory_claim.h"
#include "platform/native_file_system.h"
#include "support/byte_pieces.h"
#include "support/image_files.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"
#include "support/image_library.h"

namespace morvex {
namespace {

using testing::EncodeImage;
using testing::ImageFormat;
using testing::MakePicture;
using testing::MemoryFileSystem;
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
    ASSERT_EQ(LoadImage(files, image, dir.File(c.name)), ImageResult::kLoaded);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (PixelWords{kBottomLeft, kBottomRight, kTopLeft, kTopRight}));
  }
}

// A 2 x 2 picture of four palette colours, red and green on the top row, blue and
// white below, as a GIF (its LZW codes packed by hand) and as an 8-bit PCX.
const std::vector<unsigned char> kFourColorGif = {
    'G',  'I', 'F',  '8',  '9',  'a', 2, 0, 2,    0,    0x81, 0,    0,  // 2 x 2, a table of 4 colours
    0xFF, 0,   0,    0,    0xFF, 0,   0, 0, 0xFF, 0xFF, 0xFF, 0xFF,     // red, green, blue, white
    0x2C, 0,   0,    0,    0,    2,   0, 2, 0,    0,                    // the image at 0,0, 2 x 2
    2,    3,   0x44, 0x34, 0x05, 0,                                     // 3-bit codes: clear 0 1 2, 4-bit: 3 end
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
    ASSERT_EQ(LoadImage(files, image, dir.File(name)), ImageResult::kLoaded);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (PixelWords{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
  }
  // Flat 8 x 8 blocks of black and white come through JPEG's compression unchanged.
  const TestPicture blocks =
      MakePicture(16, 16, [](int x, int y) { return (x < 8) == (y < 8) ? 0xFF000000u : 0xFFFFFFFFu; });
  ASSERT_TRUE(SaveImage(dir.File("blocks.jpg"), ImageFormat::kJpeg, blocks, 24));
  ASSERT_EQ(LoadImage(files, image, dir.File("blocks.jpg")), ImageResult::kLoaded);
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
  ASSERT_EQ(LoadImage(files, image, dir.File("rgb.png")), ImageResult::kLoaded);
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
    ASSERT_EQ(LoadImage(files, image, dir.File(c.name)), ImageResult::kLoaded);
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_TRUE(std::ranges::equal(image.pixels, LibraryWords(dir.File(c.name))));
  }
  SCOPED_TRACE("palettised.bmp");
  ASSERT_TRUE(SavePalettised(dir.File("palettised.bmp"), 9, 3));
  ASSERT_EQ(LoadImage(files, image, dir.File("palettised.bmp")), ImageResult::kLoaded);
  EXPECT_EQ(image.pixels.size(), 27u);
  EXPECT_TRUE(std::ranges::equal(image.pixels, LibraryWords(dir.File("palettised.bmp"))));
}

TEST_F(LoadImageTest, IdentifiesTheFormatFromTheContentAndTakesThePathAsGiven) {
  // A PNG under a TGA name, in a folder whose name is not plain ASCII.
  dir.MakeFolder("mur\xC3\xA9");
  const std::string path = dir.File("mur\xC3\xA9/really png.tga");
  ASSERT_TRUE(SaveImage(path, ImageFormat::kPng, kCorners));
  ASSERT_EQ(LoadImage(files, image, path), ImageResult::kLoaded);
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
  std::ofstream(dir.File("short.tga"), std::ios::binary) << std::string("\x0c\x00\x0a\x00\x00\x00\x00\x00\x00", 9)
                                                         << std::string("\x00\x00\xf7\x01\x00\x03\x00\x18\x02", 9);
#if !defined(_WIN32)
  // A FIFO would block the run forever if it were opened.
  ASSERT_EQ(::mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
#endif

  // The library must not print its complaints on its own.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const struct {
    const char* name;
    ImageResult result;
  } cases[] = {{"text.png", ImageResult::kUnknownFormat}, {"empty.tga", ImageResult::kUnknownFormat},
               {"cut.png", ImageResult::kCutShort},       {"ppm.png", ImageResult::kUnknownFormat},
               {"pbm.tga", ImageResult::kUnknownFormat},  {"short.tga", ImageResult::kCutShort},
               {"folder.png", ImageResult::kNoFile},      {"pipe.png", ImageResult::kNoFile},
               {"missing.png", ImageResult::kNoFile}};
  for (const auto& [name, result] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(LoadImage(files, image, dir.File("whole.png")), ImageResult::kLoaded);
    EXPECT_EQ(LoadImage(files, image, dir.File(name)), result);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LoadImageTest, ReleaseEmptiesTheRecordAndIsHarmlessTwice) {
  ASSERT_TRUE(SaveImage(dir.File("a.png"), ImageFormat::kPng, kCorners));
  ASSERT_EQ(LoadImage(files, image, dir.File("a.png")), ImageResult::kLoaded);
  ReleaseImage(image);
  ReleaseImage(image);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_EQ(image.pixels.capacity(), 0u) << "freed, not only emptied";
}

using testing::Bytes;
using testing::Le16;
using testing::Le32;
using testing::operator+;

Bytes Cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Images given as bytes, in the memory file system: nothing on the disk.
class LoadBytesTest : public ::testing::Test {
 protected:
  ImageResult Load(const Bytes& bytes) {
    files.AddFile("image", bytes);
    return LoadImage(files, image, "image");
  }

  ImageLibrary library;
  MemoryFileSystem files;
  PixelImage image;
};

TEST_F(LoadBytesTest, ReadsTheFileOnceThroughTheFileSystem) {
  const Bytes png = EncodeImage(ImageFormat::kPng, kCorners);
  ASSERT_FALSE(png.empty());
  files.readBudget = static_cast<std::int64_t>(png.size());  // a second read would find nothing
  ASSERT_EQ(Load(png), ImageResult::kLoaded);
  EXPECT_EQ(image.pixels, (PixelWords{kBottomLeft, kBottomRight, kTopLeft, kTopRight}));
  EXPECT_EQ(files.readBudget, 0);
}

// One file that claims `length` bytes and counts the bytes asked of it.
class LongFileSystem final : public FileSystem {
 public:
  explicit LongFileSystem(std::int64_t length) : length_(length) {}
  std::int64_t bytesAsked = 0;

  std::vector<DirectoryEntry> List(std::string_view) override { return {}; }
  std::optional<DirectoryEntry> Find(std::string_view) override { return DirectoryEntry{"long.png", 0}; }
  std::optional<FolderId> Identify(std::string_view) override { return std::nullopt; }
  bool HandleAvailable() override { return true; }
  OpenStatus OpenRead(std::string_view, std::unique_ptr<File>& file) override {
    file = std::make_unique<LongFile>(*this);
    return OpenStatus::kOpened;
  }
  OpenStatus Create(std::string_view, std::unique_ptr<File>&) override { return OpenStatus::kFailed; }
  OpenStatus CreateTemporary(std::string_view, std::string&, std::unique_ptr<File>&) override {
    return OpenStatus::kFailed;
  }
  bool Replace(std::string_view, std::string_view) override { return false; }
  bool Delete(std::string_view) override { return false; }
  void FlushFolder(std::string_view) override {}
  std::string CurrentDirectory() override { return "/"; }

 private:
  class LongFile final : public File {
   public:
    explicit LongFile(LongFileSystem& owner) : owner_(owner) {}
    std::int64_t Length() override { return owner_.length_; }
    std::size_t ReadAt(std::int64_t, std::span<std::uint8_t> out) override {
      owner_.bytesAsked += static_cast<std::int64_t>(out.size());
      return 0;
    }
    bool Write(std::span<const std::uint8_t>) override { return false; }
    bool Flush() override { return false; }
    bool Close() override { return true; }

   private:
    LongFileSystem& owner_;
  };

  std::int64_t length_;
};

TEST_F(LoadBytesTest, RefusesAFileLongerThanAnyImageWithoutReadingIt) {
  LongFileSystem tooLong(kMaxImageFileBytes + 1);
  EXPECT_EQ(LoadImage(tooLong, image, "long.png"), ImageResult::kNoFile);
  EXPECT_EQ(tooLong.bytesAsked, 0);
  LongFileSystem shortFile(64);
  EXPECT_EQ(LoadImage(shortFile, image, "long.png"), ImageResult::kNoFile);
  EXPECT_EQ(shortFile.bytesAsked, 64) << "a file of a sensible length is read";
}

// What a load claims, and what it had asked to read by then.
class RecordingClaim final : public MemoryClaim {
 public:
  explicit RecordingClaim(const std::int64_t* bytesAsked = nullptr) : bytesAsked_(bytesAsked) {}
  std::vector<std::uint64_t> raised;
  std::vector<std::int64_t> readBefore;
  void RaiseTo(std::uint64_t bytes) override {
    raised.push_back(bytes);
    if (bytesAsked_ != nullptr) readBefore.push_back(*bytesAsked_);
  }

 private:
  const std::int64_t* bytesAsked_;
};

// A GIF of one 2 x 2 white image.
Bytes Gif(unsigned screenWidth, unsigned screenHeight) {
  return Bytes{'G', 'I', 'F', '8', '9', 'a'} + Le16(screenWidth) + Le16(screenHeight) +
         Bytes{0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C} + Le16(0) + Le16(0) + Le16(2) + Le16(2) +
         Bytes{0, 2, 2, 0x8C, 0x53, 0, 0x3B};
}

TEST_F(LoadBytesTest, RefusesAClaimOverTheLimitBeforeDecoding) {
  ASSERT_EQ(Load(Gif(64, 64)), ImageResult::kLoaded);
  EXPECT_EQ(image.width, 2);
  // The image library would decode the small image and never set the screen
  // aside; the claim alone is refused.
  EXPECT_EQ(Load(Gif(16384, 16384)), ImageResult::kTooLarge);
  EXPECT_EQ(Load(Gif(8193, 8192)), ImageResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
  // A claim of exactly the limit is no reason to refuse.
  EXPECT_EQ(Load(Gif(8192, 8192)), ImageResult::kLoaded);
}

// The file's length is claimed before it is read, and the memory for the size
// its header claims before the decoder takes it, a JPEG's with room for a
// progressive decode's coefficients.
TEST_F(LoadBytesTest, ClaimsTheFileThenWhatItsSizeNeedsBeforeTakingEither) {
  LongFileSystem shortFile(64);
  RecordingClaim beforeReading(&shortFile.bytesAsked);
  EXPECT_EQ(LoadImage(shortFile, image, "long.png", &beforeReading), ImageResult::kNoFile);
  EXPECT_EQ(beforeReading.raised, std::vector<std::uint64_t>{64});
  EXPECT_EQ(beforeReading.readBefore, std::vector<std::int64_t>{0});

  const Bytes gif = Gif(4096, 2048);
  files.AddFile("screen.gif", gif);
  RecordingClaim screen;
  ASSERT_EQ(LoadImage(files, image, "screen.gif", &screen), ImageResult::kLoaded);
  EXPECT_EQ(screen.raised, (std::vector<std::uint64_t>{gif.size(), gif.size() + std::uint64_t{4096} * 2048 * 5}));

  const Bytes jpeg =
      EncodeImage(ImageFormat::kJpeg, testing::MakePicture(16, 8, [](int, int) { return 0xFF808080u; }), 24);
  ASSERT_FALSE(jpeg.empty());
  files.AddFile("corners.jpg", jpeg);
  RecordingClaim coefficients;
  ASSERT_EQ(LoadImage(files, image, "corners.jpg", &coefficients), ImageResult::kLoaded);
  EXPECT_EQ(coefficients.raised, (std::vector<std::uint64_t>{jpeg.size(), jpeg.size() + 16 * 8 * 10}));
}

TEST(IsWithinPixelLimit, TakesUpTo8192By8192PixelsOfAnyShape) {
  struct Case {
    std::uint64_t width, height;
    bool within;
  } cases[] = {
      {8192, 8192, true},
      {8192, 8193, false},
      {65536, 1024, true},
      {65536, 1025, false},
      {1, std::uint64_t{1} << 26, true},
      {1, (std::uint64_t{1} << 26) + 1, false},
      {std::uint64_t{1} << 32, 0, false},  // no product may wrap round to a small one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(IsWithinPixelLimit(c.width, c.height), c.within);
  }
}

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// 2 x 2 pixels of 24 bits in run-length packets, bottom row first: a raw packet
// of blue and green, then a run of two red pixels.
Bytes RunLengthTarga() {
  return Bytes{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0} + Le16(2) + Le16(2) + Bytes{24, 0} +
         Bytes{0x01, 0xFF, 0, 0, 0, 0xFF, 0, 0x81, 0, 0, 0xFF};
}

// 2 x 2 pixels of 24 bits, three planes of 2 bytes a line, top line first: red
// twice, then blue and green, some bytes in runs.
Bytes RunLengthPcx() {
  Bytes header(128, 0);
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = 1;
  header[3] = 8;
  header[8] = 1;
  header[10] = 1;
  header[65] = 3;
  header[66] = 2;
  return header + Bytes{0xC2, 0xFF, 0xC2, 0, 0, 0} + Bytes{0, 0, 0, 0xC1, 0xFF, 0xC1, 0xFF, 0};
}

TEST_F(LoadBytesTest, RefusesRunLengthCodedFilesThatEndBeforeTheirLastPixel) {
  struct Case {
    const char* name;
    Bytes whole;
  } cases[] = {{"TGA", RunLengthTarga()}, {"PCX", RunLengthPcx()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(c.whole), ImageResult::kLoaded);
    EXPECT_EQ(image.pixels, (PixelWords{kBlue, kGreen, kRed, kRed}));
    // The library would leave the missing pixels to whatever memory held.
    EXPECT_EQ(Load(Cut(c.whole, 1)), ImageResult::kCutShort);
    EXPECT_EQ(Load(Cut(c.whole, 4)), ImageResult::kCutShort);
  }
}

TEST_F(LoadBytesTest, ConvertsSixteenBitGreyByTheHighByteOfEachValue) {
  FIBITMAP* grey = FreeImage_AllocateT(FIT_UINT16, 2, 2);
  const std::uint16_t values[] = {0x0000, 0x12FF, 0x8000, 0xFFFF};  // bottom row first
  for (int y = 0; y < 2; ++y) std::memcpy(FreeImage_GetScanLine(grey, y), values + 2 * y, 4);
  FIMEMORY* memory = FreeImage_OpenMemory();
  ASSERT_TRUE(FreeImage_SaveToMemory(FIF_PNG, grey, memory, 0));
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  const Bytes png(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(grey);

  ASSERT_EQ(Load(png), ImageResult::kLoaded);
  EXPECT_EQ(image.pixels, (PixelWords{0xFF000000, 0xFF121212, 0xFF808080, 0xFFFFFFFF}));
}

// A BMP of 2 x 2 pixels with an info header of `headerSize` bytes, which holds
// the red, green, blue and alpha masks from its 40th byte on; `pixels` are the
// rows, bottom first, each padded to 4 bytes.
Bytes LongHeaderBitmap(std::uint32_t headerSize, std::uint16_t bits, std::uint32_t compression, const Bytes& palette,
                       const Bytes& pixels) {
  Bytes info = Le32(headerSize) + Le32(2) + Le32(2) + Le16(1) + Le16(bits) + Le32(compression) +
               Le32(static_cast<std::uint32_t>(pixels.size())) + Le32(2835) + Le32(2835) +
               Le32(static_cast<std::uint32_t>(palette.size() / 4)) + Le32(0) + Le32(0xFF0000) + Le32(0xFF00) +
               Le32(0xFF) + Le32(0xFF000000);
  info.resize(headerSize, 0);
  const auto offset = static_cast<std::uint32_t>(14 + info.size() + palette.size());
  return Bytes{'B', 'M'} + Le32(offset + static_cast<std::uint32_t>(pixels.size())) + Le32(0) + Le32(offset) + info +
         palette + pixels;
}

Bytes Words(std::initializer_list<std::uint32_t> words) {
  Bytes bytes;
  for (std::uint32_t w : words) bytes = bytes + Le32(w);
  return bytes;
}

TEST_F(LoadBytesTest, ReadsBitmapsWithTheLongerInfoHeadersKeepingAlphaWhereTheyHaveIt) {
  constexpr std::uint32_t kBitFields = 3;
  const Bytes corners = Words({kBottomLeft, kBottomRight, kTopLeft, kTopRight});
  const PixelWords expected{kBottomLeft, kBottomRight, kTopLeft, kTopRight};
  const PixelWords opaque{kBottomLeft, 0xFF102030, kTopLeft, kTopRight};
  struct Case {
    const char* name;
    Bytes file;
    PixelWords pixels;
  } cases[] = {
      {"V5, 32-bit bit fields", LongHeaderBitmap(124, 32, kBitFields, {}, corners), expected},
      {"V4, 32-bit bit fields", LongHeaderBitmap(108, 32, kBitFields, {}, corners), expected},
      {"V3, 32-bit bit fields", LongHeaderBitmap(56, 32, kBitFields, {}, corners), expected},
      // The 52-byte header has no alpha mask.
      {"V2, 32-bit bit fields", LongHeaderBitmap(52, 32, kBitFields, {}, corners), opaque},
      {"V5, 32-bit plain", LongHeaderBitmap(124, 32, 0, {}, corners), expected},
      {"V5, 24-bit",
       LongHeaderBitmap(124, 24, 0, {}, Bytes{0xFF, 0, 0, 0x30, 0x20, 0x10, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}),
       opaque},
      {"V5, 8-bit with a palette",
       LongHeaderBitmap(124, 8, 0, Words({kBlue, 0x00102030, kRed, kGreen}), Bytes{0, 1, 0, 0, 2, 3, 0, 0}), opaque},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(c.file), ImageResult::kLoaded);
    EXPECT_EQ(image.pixels, c.pixels);
  }
  // A header that runs past where the pixels are said to begin.
  Bytes overlapping = LongHeaderBitmap(124, 32, kBitFields, {}, corners);
  overlapping[10] = 100;
  EXPECT_EQ(Load(overlapping), ImageResult::kBadHeader);
}

}  // namespace
}  // namespace morvex
