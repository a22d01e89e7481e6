/*
 * Tests how a texture file is built, stored and merged with the one it replaces, mostly by
 * checking exact bytes. A picture is described top row first, turned into the loader's row order
 * by Loaded, and passed through PrepareWal and, when that reports kReady, StoreWal, against an
 * in-memory file system. Header words and level bytes are then read back at the wal_layout
 * offsets, or the whole file is compared with one that ExpectedWal works out separately. The tests
 * of kept header values store nothing: they call PrepareWal, ReadExistingTexture and
 * KeepReplacedHeader in that order and inspect the texture's bytes.
 */
#include "wal/mip_levels.h"
#include "wal/wal_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "bytes/little_endian.h"
#include "support/image_files.h"
#include "support/memory_file_system.h"
#include "support/test_console.h"
#include "color/palette.h"
#include "image/pixel_image.h"
#include "wal/existing_texture.h"
#include "wal/wal_reader.h"

namespace morvex {
namespace {

using testing::MakePicture;
using testing::MemoryFileSystem;
using testing::TestConsole;
using testing::TestPicture;

// Colour i is pure red of intensity i, so the index written is the average red.
Palette RedRamp() {
  Palette palette;
  // The shift binds tighter than the |, so entry 10 is 0xFF0A0000: opaque, red 10, no green or
  // blue.
  for (std::uint32_t i = 0; i < 256; ++i) palette.colors.push_back(0xFF000000 | i << 16);
  return palette;
}

// Neither argument is masked, so red must stay within 0 to 255; a larger one would spill into the
// alpha bits.
constexpr std::uint32_t Red(std::uint32_t red, std::uint32_t alpha = 255) { return alpha << 24 | red << 16; }

// The image as the loader delivers it: bottom row first.
PixelImage Loaded(const TestPicture& picture) {
  PixelImage image{picture.width, picture.height, {}};
  // Walking y downwards puts the bottom row at the start: for a 16 x 16 picture, pixels[0] is
  // At(0, 15) and the top left pixel lands at index 240.
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) image.pixels.push_back(picture.At(x, y));
  }
  return image;
}

// Reads through ByteReader, so the word is decoded as little-endian. The failure is reported with
// EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a value; the
// caller carries on with whatever value holds.
std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  ByteReader reader(bytes);
  std::uint32_t value = 0;
  EXPECT_TRUE(reader.Seek(offset) && reader.ReadU32(value)) << "no word at " << offset;
  return value;
}

// Keeps the zero bytes, so comparing the result with a padded string checks the padding too. The
// range is not checked: offset + length must lie within bytes.
std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// GoogleTest builds a new fixture for each TEST_F, so a changed palette or an added file does not
// reach the next test. Cases looped over inside one test do share it, which is why some of them
// clear console.text first.
class WalWriterTest : public ::testing::Test {
 protected:
  // Prepares and stores the texture and returns the file's bytes (empty when none was written).
  std::vector<std::uint8_t> Write(const PixelImage& image, const std::string& path = "/q/textures/test/t.wal",
                                  std::int32_t threshold = 0) {
    WalTexture texture;
    result = PrepareWal(files, image, path, palette, threshold, texture);
    // A refusal by PrepareWal stays in result and nothing is stored, so a test can tell it from a
    // failed write by the value alone.
    if (result == WalResult::kReady) result = StoreWal(console, files, texture);
    // The lookup uses the path PrepareWal settled on, not the one passed in, since a missing
    // extension is appended on the way.
    writtenPath = texture.path;
    const auto* node = files.Get(writtenPath);
    return node ? node->bytes : std::vector<std::uint8_t>{};
  }
  // Byte `index` of mip level `level`.
  static std::uint8_t LevelByte(const std::vector<std::uint8_t>& bytes, unsigned level, std::size_t index) {
    // The level's start comes from the file's own offset table, so a wrong table entry shows up
    // here as wrong pixels. For a 16 x 16 texture, level 1 starts at 356 and its byte 3 is byte
    // 359 of the file. at() throws when the sum runs past the end.
    return bytes.at(WordAt(bytes, wal_layout::kMipOffsetsOffset + 4 * level) + index);
  }

  TestConsole console;
  MemoryFileSystem files;
  // Tests may change the palette before calling Write, which reads it anew each time.
  Palette palette = RedRamp();
  WalResult result = WalResult::kNotWritten;
  std::string writtenPath;
};

// The three surface words of a WAL file's header.
SurfaceHeader SurfaceOf(const std::vector<std::uint8_t>& bytes) {
  WalContents wal;
  EXPECT_EQ(ReadWalHeader(bytes, wal), WalReadResult::kRead);
  return {wal.flags, wal.contents, wal.value};
}

// The three words are compared one by one with EXPECT, so a failure shows each one that differs.
void ExpectSurface(const std::vector<std::uint8_t>& bytes, SurfaceHeader expected) {
  const SurfaceHeader surface = SurfaceOf(bytes);
  EXPECT_EQ(surface.flags, expected.flags);
  EXPECT_EQ(surface.contents, expected.contents);
  EXPECT_EQ(surface.value, expected.value);
}

// Each level starts where the one before ends, and its sides are the full sides divided by 1, 2, 4
// and 8 without remainder. For 18 x 18 the levels take 324, 81, 16 and 4 bytes after the 100 byte
// header, giving starts of 100, 424, 505 and 521 and an end at 525.
TEST_F(WalWriterTest, LaysOutTheHeaderAndTheFourLevels) {
  struct Case {
    int width, height;
    std::array<std::uint32_t, 4> offsets;
    std::size_t fileSize;
  } cases[] = {
      {16, 16, {100, 356, 420, 436}, 440},
      {32, 16, {100, 612, 740, 772}, 780},
      {18, 18, {100, 424, 505, 521}, 525},
  };
  // Gives +0a a next frame to find; its extension need not be that of the texture.
  files.AddFile("/q/textures/walls/+1a.tga");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The output is compared as a whole below, so the lines of the case before must be gone.
    console.text.clear();
    const auto bytes =
        Write(Loaded(MakePicture(c.width, c.height, [](int, int) { return Red(7); })), "/q/textures/walls/+0a.wal");
    EXPECT_EQ(result, WalResult::kWritten);
    // An ASSERT, because the checks below read at fixed offsets and need a file of full length.
    ASSERT_EQ(bytes.size(), c.fileSize);
    // The name has 9 characters, so 23 zero bytes fill its 32 byte field.
    EXPECT_EQ(TextAt(bytes, wal_layout::kNameOffset, 32), std::string("walls/+0a").append(23, '\0'));
    EXPECT_EQ(WordAt(bytes, wal_layout::kWidthOffset), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(WordAt(bytes, wal_layout::kHeightOffset), static_cast<std::uint32_t>(c.height));
    for (unsigned level = 0; level < 4; ++level) {
      EXPECT_EQ(WordAt(bytes, wal_layout::kMipOffsetsOffset + 4 * level), c.offsets[level]) << "level " << level;
    }
    EXPECT_EQ(TextAt(bytes, wal_layout::kNextFrameOffset, 32), std::string("walls/+1a").append(23, '\0'));
    EXPECT_EQ(WordAt(bytes, wal_layout::kFlagsOffset), 0u);
    EXPECT_EQ(WordAt(bytes, wal_layout::kContentsOffset), 0u);
    EXPECT_EQ(WordAt(bytes, wal_layout::kValueOffset), 0u);
    EXPECT_EQ(console.text, "Writing /q/textures/walls/+0a.wal...\nNext frame: walls/+1a\n");
  }
}

TEST_F(WalWriterTest, WritesEveryLevelTopRowFirst) {
  // Red counts the pixels from the top left, row by row.
  const auto bytes =
      Write(Loaded(MakePicture(16, 16, [](int x, int y) { return Red(static_cast<std::uint32_t>(y * 16 + x)); })));
  ASSERT_EQ(bytes.size(), 440u);
  // The last pixel's red 255 is colour 255, the transparent index: being
  // opaque, it takes the nearest of the others, 254.
  for (std::size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(LevelByte(bytes, 0, i), std::min<std::size_t>(i, 254)) << "level 0 byte " << i;
  }
  // A 2 x 2 cell at (2x, 2y) averages 32y + 2x + (0 + 1 + 16 + 17) / 4.
  for (std::size_t y = 0; y < 8; ++y) {
    for (std::size_t x = 0; x < 8; ++x) {
      // The four offsets add up to 34, and 34 / 4 is cut to 8. The last cell, at (7, 7), holds
      // 238, 239, 254 and 255: their sum 986 gives 246, as does 32 * 7 + 2 * 7 + 8.
      ASSERT_EQ(LevelByte(bytes, 1, y * 8 + x), 32 * y + 2 * x + 8) << "level 1 pixel " << x << "," << y;
    }
  }
}

// The expected bytes come from the sum over the cell divided by its pixel count, with the fraction
// dropped: 2110 / 16 gives 131 for the level 2 case and 3000 / 64 gives 46 for the lit edge at
// level 3. The palette is the red ramp, so the index read is the average itself.
TEST_F(WalWriterTest, AveragesEveryPixelOfEachCellTruncating) {
  struct Case {
    const char* what;
    std::function<std::uint32_t(int, int)> red;
    unsigned level;
    std::uint8_t expected;
  } cases[] = {
      {"level 1: 1, 2, 2, 2 gives 7 div 4", [](int x, int y) { return x == 0 && y == 0 ? 1u : 2u; }, 1, 1},
      // In the top left 4 x 4 cell, column 3 and row 3 hold 250 and the rest 40.
      {"level 2 takes row and column 3 of its cell in", [](int x, int y) { return x == 3 || y == 3 ? 250u : 40u; }, 2,
       (9 * 40 + 7 * 250) / 16},
      // Only the last row and column of the 8 x 8 cell are lit.
      {"level 3 takes all 64 pixels of its cell", [](int x, int y) { return x == 7 || y == 7 ? 200u : 0u; }, 3,
       15 * 200 / 64},
      {"level 3 of a cell of 254 keeps 254", [](int, int) { return 254u; }, 3, 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = Write(Loaded(MakePicture(16, 16, [&](int x, int y) { return Red(c.red(x, y)); })));
    // Only the top left cell is checked, so what the patterns do in the rest of the picture does
    // not matter.
    EXPECT_EQ(LevelByte(bytes, c.level, 0), c.expected);
  }
}

// Opaque rows count 255 a pixel and the others 0, against a threshold of 128. Three of four rows
// at level 2 give 3060 / 16 = 191, and five of eight at level 3 give 10200 / 64 = 159, so both
// stay opaque. Red is 10 in the transparent pixels as well, so the colour does not depend on how
// many there are.
TEST_F(WalWriterTest, AveragesTheAlphaOfTheWholeCell) {
  // The top rows of the top left cell are opaque, the rows below transparent.
  struct Case {
    unsigned level;
    int opaqueRows;
    std::uint8_t expected;
  } cases[] = {
      {2, 2, kTransparentIndex},  // 8 of 16 pixels: 2040 div 16 = 127
      {2, 3, 10},
      {3, 4, kTransparentIndex},  // 32 of 64 pixels: 127
      {3, 5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.opaqueRows) + " opaque rows");
    // The side of the cell behind one pixel of the level: 4 for level 2, 8 for level 3.
    const int cell = 1 << c.level;
    const auto bytes =
        Write(Loaded(MakePicture(
                  16, 16, [&](int x, int y) { return Red(10, x < cell && y < cell && y >= c.opaqueRows ? 0 : 255); })),
              "/q/textures/test/t.wal", 128);
    EXPECT_EQ(LevelByte(bytes, c.level, 0), c.expected);
  }
}

// A pixel is transparent when its alpha is strictly below the threshold: 127 is at threshold 128,
// 128 is not. At threshold 0 even alpha 0 stays opaque, and at 256 alpha 255 is still below, so
// everything turns transparent. For the smaller levels the averaged alpha is what counts.
TEST_F(WalWriterTest, MakesPixelsBelowTheAlphaThresholdTransparent) {
  struct Case {
    std::int32_t threshold;
    unsigned level;
    std::array<std::uint32_t, 4> alphas;  // of the top left 2 x 2 pixels, row by row
    std::uint8_t expected;
  } cases[] = {
      {128, 0, {127, 255, 255, 255}, kTransparentIndex},
      {128, 0, {128, 0, 0, 0}, 10},
      {128, 1, {255, 255, 0, 0}, kTransparentIndex},  // 510 div 4 = 127
      {127, 1, {255, 255, 0, 0}, 10},
      {0, 0, {0, 0, 0, 0}, 10},
      {256, 0, {255, 255, 255, 255}, kTransparentIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.threshold) + ", level " + std::to_string(c.level));
    const auto bytes =
        Write(Loaded(MakePicture(16, 16,
                                 [&](int x, int y) {
                                   // The pixels outside the 2 x 2 corner are opaque, and the
                                   // corner's alphas are indexed row by row, so (1, 0) takes the
                                   // second and (0, 1) the third.
                                   return Red(10, x < 2 && y < 2 ? c.alphas[static_cast<std::size_t>(y * 2 + x)] : 255);
                                 })),
              "/q/textures/test/t.wal", c.threshold);
    EXPECT_EQ(LevelByte(bytes, c.level, 0), c.expected);
  }
}

// The file worked out from its description, straight from the picture as one
// sees it: independent of how the writer walks the stored rows.
std::vector<std::uint8_t> ExpectedWal(const TestPicture& picture, const std::string& name, const Palette& palette,
                                      std::uint32_t threshold) {
  const auto w = static_cast<std::uint32_t>(picture.width), h = static_cast<std::uint32_t>(picture.height);
  std::vector<std::uint8_t> file;
  // Appends the lowest byte first, so 356 (0x164) becomes 64 01 00 00.
  const auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::string field = name;
  field.resize(32, '\0');
  file.insert(file.end(), field.begin(), field.end());
  word(w);
  word(h);
  // The header's length: 32 for the name, 8 for the sides, 16 for the four offsets, 32 for the
  // next frame and 12 for the surface words.
  std::uint32_t offset = 100;
  // c is the side of a cell: 1, 2, 4, 8. The offset is written before the level's size is added,
  // so for 19 x 17 the words are 100, 423, 495 and 511.
  for (std::uint32_t c = 1; c <= 8; c *= 2) {
    word(offset);
    offset += (w / c) * (h / c);
  }
  // Zeros for the next frame and the surface words: this helper fits only textures that have
  // neither.
  file.insert(file.end(), 32, 0);
  file.insert(file.end(), 12, 0);

  for (int level = 0; level < 4; ++level) {
    const int c = 1 << level, n = c;
    // Both divisions drop the remainder, so odd rows at the bottom and columns at the right enter
    // no cell. With a width of 19, level 1 has 9 cells a row, covering columns 0 to 17.
    for (int y = 0; y < picture.height / c; ++y) {
      for (int x = 0; x < picture.width / c; ++x) {
        std::array<std::uint32_t, 4> sum{};  // alpha, red, green, blue
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < n; ++j) {
            const std::uint32_t p = picture.At(c * x + j, c * y + i);
            // k = 0 shifts by 24 and takes the alpha, k = 3 shifts by 0 and takes the blue. A cell
            // of 64 pixels sums to at most 16320, far within 32 bits.
            for (int k = 0; k < 4; ++k) sum[static_cast<std::size_t>(k)] += (p >> (24 - 8 * k)) & 255;
          }
        }
        for (auto& s : sum) s /= static_cast<std::uint32_t>(n * n);
        // Tested on the averaged alpha, after the division; a transparent pixel skips the colour
        // search altogether.
        if (sum[0] < threshold) {
          file.push_back(255);
          continue;
        }
        int best = 0;
        // A negative distance means that no colour has been tried yet, so the first one is taken
        // whatever its distance.
        long bestDistance = -1;
        // Colour 255 is the transparent index, never an opaque pixel's.
        for (int i = 0; i < 255; ++i) {
          const std::uint32_t color = palette.colors[static_cast<std::size_t>(i)];
          long distance = 0;
          for (int k = 1; k < 4; ++k) {
            // Both sides are made signed before subtracting; as unsigned values, a sum below the
            // palette's channel would wrap round to a huge number.
            const long d =
                static_cast<long>(sum[static_cast<std::size_t>(k)]) - static_cast<long>((color >> (24 - 8 * k)) & 255);
            distance += d * d;
          }
          // Strictly less, so of several equally near colours the lowest index is kept.
          if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
          }
        }
        file.push_back(static_cast<std::uint8_t>(best));
      }
    }
  }
  return file;
}

TEST_F(WalWriterTest, WritesAnOddSizedPictureExactlyAsDescribed) {
  for (std::uint32_t i = 0; i < 256; ++i) {
    // 37, 91 and 53 are odd, so each channel runs through all 256 values once, out of order. No
    // two entries are alike, and the nearest colour depends on all three channels.
    palette.colors[i] = 0xFF000000 | (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (i * 53 % 256);
  }
  // Red grows to the right, blue downwards; a diagonal pattern is nearly transparent.
  const TestPicture picture = MakePicture(19, 17, [](int x, int y) {
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    // Within any 2 x 2 block x + 2y takes four consecutive values, so at most one pixel has alpha
    // 40. Such a cell averages (40 + 3 * 255) / 4 = 201, so against the threshold of 100
    // transparent pixels occur at level 0 only.
    const std::uint32_t alpha = (x + 2 * y) % 5 == 0 ? 40 : 255;
    // Red reaches 18 * 13 = 234 and blue 16 * 15 = 240, so neither spills into its neighbour.
    // Green would reach 2016 and is therefore taken modulo 256.
    return alpha << 24 | (ux * 13) << 16 | (ux * uy * 7 % 256) << 8 | uy * 15;
  });
  const auto bytes = Write(Loaded(picture), "/q/textures/test/odd.wal", 100);
  EXPECT_EQ(result, WalResult::kWritten);
  const auto expected = ExpectedWal(picture, "test/odd", palette, 100);
  // 19 x 17, 9 x 8, 4 x 4 and 2 x 2 pixels after the header.
  ASSERT_EQ(bytes.size(), 100u + 323 + 72 + 16 + 4);
  ASSERT_EQ(expected.size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], expected[i]) << "byte " << i;
}

TEST_F(WalWriterTest, AppendsTheExtensionToThePathWhenMissing) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  // Only the end of the path counts, and its case does not: ".WAL" is accepted as it stands, while
  // a ".wal" further in does not stop a second one from being appended.
  struct Case {
    const char* given;
    const char* written;
  } cases[] = {{"x", "x.wal"}, {"/q/Y.WAL", "/q/Y.WAL"}, {"/q/z.wal.tga", "/q/z.wal.tga.wal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(Write(image, c.given).size(), 440u);
    EXPECT_EQ(writtenPath, c.written);
  }
}

TEST_F(WalWriterTest, WritesANameOf31CharactersWithItsZeroByteAndRefusesALongerOne) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  const std::string name31 = "abcdefghij/abcdefghij/abcdefghi";
  auto bytes = Write(image, "/q/textures/" + name31 + ".wal");
  ASSERT_EQ(result, WalResult::kWritten);
  // 31 characters and one zero byte fill the field exactly; the width read next shows that the
  // name did not run into the word behind it.
  EXPECT_EQ(TextAt(bytes, wal_layout::kNameOffset, 32), name31 + '\0');
  EXPECT_EQ(WordAt(bytes, wal_layout::kWidthOffset), 16u);

  console.text.clear();
  // One more character leaves no room for the zero byte. The refusal comes from PrepareWal, so
  // StoreWal never runs and not even the "Writing" line is printed.
  bytes = Write(image, "/q/textures/" + name31 + "j.wal");
  EXPECT_EQ(result, WalResult::kNameTooLong);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(console.text, "");
}

TEST_F(WalWriterTest, LeavesNoFileBehindWhenTheWriteFails) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  struct Case {
    const char* what;
    // Applied to a fresh file system in each case, so faults do not add up. The budget of 150
    // bytes ends the write inside a 440 byte file. Paths held by the in-memory file system have no
    // leading slash.
    std::function<void(MemoryFileSystem&)> fault;
    const char* printed;
  } cases[] = {
      {"a write that stops part-way", [](MemoryFileSystem& f) { f.writeBudget = 150; },
       "Writing /q/textures/test/t.wal...\n"},
      {"a file that cannot be made", [](MemoryFileSystem& f) { f.failOpen.insert("q/textures/test/t.wal"); },
       "Writing /q/textures/test/t.wal...\n"},
      {"no free handle", [](MemoryFileSystem& f) { f.handlesAvailable = false; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem faulty;
    std::string path = "/q/textures/test/t.wal";
    console.text.clear();
    c.fault(faulty);
    WalTexture texture;
    // Preparing must succeed despite the fault, so that the failure checked next is that of
    // storing.
    ASSERT_EQ(PrepareWal(faulty, image, path, palette, 0, texture), WalResult::kReady);
    EXPECT_EQ(StoreWal(console, faulty, texture), WalResult::kNotWritten);
    // No path at all may remain, neither the texture nor a temporary file.
    EXPECT_TRUE(faulty.Paths().empty());
    EXPECT_EQ(console.text, c.printed);
  }
}

// A folder made read-only mid-run keeps the temporary file; the run names it.
TEST_F(WalWriterTest, NamesATemporaryFileThatCouldNotBeRemoved) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  MemoryFileSystem faulty;
  // The write breaks off part-way, and the removal that should follow then fails too, which leaves
  // the temporary file under the texture's path with ".tmp1" added.
  faulty.writeBudget = 150;
  faulty.deletesFail = true;
  WalTexture texture;
  ASSERT_EQ(PrepareWal(faulty, image, "/q/textures/test/t.wal", palette, 0, texture), WalResult::kReady);
  console.text.clear();
  EXPECT_EQ(StoreWal(console, faulty, texture), WalResult::kNotWritten);
  EXPECT_EQ(faulty.Paths(), std::vector<std::string>{"q/textures/test/t.wal.tmp1"});
  EXPECT_EQ(console.text,
            "Writing /q/textures/test/t.wal...\n"
            "/q/textures/test/t.wal.tmp1: unable to remove temporary file!\n");
}

// The value is signed while flags and contents are not, so the cases cover a negative value,
// INT32_MIN and words with the top bit set. A field left unset is written as 0. The header is
// checked straight from PrepareWal's bytes; nothing is stored.
TEST_F(WalWriterTest, WritesTheSurfaceValuesGivenAndZeroForTheOthers) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  struct Case {
    const char* what;
    SurfaceValues given;
    SurfaceHeader written;
  } cases[] = {
      {"none", {}, {0, 0, 0}},
      {"all three", {0x9, 0x8, 300, {}, {}, {}}, {0x9, 0x8, 300}},
      {"the value alone", {{}, {}, -7, {}, {}, {}}, {0, 0, -7}},
      {"the widest", {0xFFFFFFFF, 0x80000000, INT32_MIN, {}, {}, {}}, {0xFFFFFFFF, 0x80000000, INT32_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WalTexture texture;
    ASSERT_EQ(PrepareWal(files, image, "/q/textures/test/t.wal", palette, 0, texture, c.given), WalResult::kReady);
    ExpectSurface(texture.bytes, c.written);
    // The header's other fields stay where they were.
    EXPECT_EQ(WordAt(texture.bytes, wal_layout::kMipOffsetsOffset), wal_layout::kHeaderSize);
    EXPECT_EQ(texture.bytes.size(), 440u);
  }
}

// Both frames lie on disk, so +1glow is found when the sidecar names no animation. A name from the
// sidecar is taken without such a file: there is no e1u1/lava here. It may also fill all 32 bytes,
// leaving no zero byte, whereas a texture's own name is limited to 31.
TEST_F(WalWriterTest, NamesTheNextFrameTheSidecarGivesInPlaceOfTheOneFound) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  files.AddFile("/q/textures/e1u1/+0glow.png");
  files.AddFile("/q/textures/e1u1/+1glow.png");
  const std::string name32 = "abcdefghij/abcdefghij/abcdefghij";
  struct Case {
    std::optional<std::string> animation;
    std::string nextFrame;  // without padding
  } cases[] = {
      {{}, "e1u1/+1glow"},
      {"e1u1/lava", "e1u1/lava"},
      {"", ""},
      {name32, name32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation.value_or("(none)"));
    SurfaceValues given;
    given.animation = c.animation;
    WalTexture texture;
    ASSERT_EQ(PrepareWal(files, image, "/q/textures/e1u1/+0glow.wal", palette, 0, texture, given), WalResult::kReady);
    EXPECT_EQ(texture.nextFrameName, c.nextFrame);
    std::string field = c.nextFrame;
    field.resize(32, '\0');
    EXPECT_EQ(TextAt(texture.bytes, wal_layout::kNextFrameOffset, 32), field);
    EXPECT_EQ(WordAt(texture.bytes, wal_layout::kFlagsOffset), 0u);
  }
}

TEST_F(WalWriterTest, KeepsTheReplacedFilesSurfaceValuesWhereTheSidecarGivesNone) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  const std::string path = "/q/textures/test/t.wal";
  // A texture written by another tool: (1, 2, 300), or a header alone.
  std::vector<std::uint8_t> old;
  ASSERT_TRUE(BuildWal(image, "test/t", "", palette, 0, old, {0x1, 0x2, 300}));
  // Exactly the 100 header bytes are enough to take the values over; one byte fewer and none of
  // them are.
  const std::vector<std::uint8_t> headerOnly(old.begin(), old.begin() + wal_layout::kHeaderSize);
  const std::vector<std::uint8_t> tooShort(old.begin(), old.begin() + wal_layout::kHeaderSize - 1);
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> existing;
    // The choice is made field by field: with only the flags 0x8 given, the old contents 0x2 and
    // value 300 stay. A given 0 counts as given and replaces the 300.
    SurfaceValues given;
    SurfaceHeader written;
  } cases[] = {
      {"no sidecar", old, {}, {0x1, 0x2, 300}},
      {"a sidecar's flags", old, {0x8, {}, {}, {}, {}, {}}, {0x8, 0x2, 300}},
      {"a sidecar's zero value", old, {{}, {}, 0, {}, {}, {}}, {0x1, 0x2, 0}},
      {"a sidecar giving all", old, {0x10, 0x20, 5, {}, {}, {}}, {0x10, 0x20, 5}},
      {"a header alone", headerOnly, {}, {0x1, 0x2, 300}},
      {"a file shorter than a header", tooShort, {{}, 0x20, {}, {}, {}, {}}, {0, 0x20, 0}},
      {"no file", {}, {{}, {}, 9, {}, {}, {}}, {0, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem disk;
    if (c.existing) disk.AddFile(path, *c.existing);
    WalTexture texture;
    ASSERT_EQ(PrepareWal(disk, image, path, palette, 0, texture, c.given), WalResult::kReady);
    // Copied before the header is merged, to show afterwards that the merge left every byte behind
    // the header alone.
    const std::vector<std::uint8_t> levels(texture.bytes.begin() + wal_layout::kHeaderSize, texture.bytes.end());
    // Reads the replaced file from the path PrepareWal settled on. This has to happen while the
    // old file is still there, thus before any StoreWal to the same path.
    const ExistingTexture existing = ReadExistingTexture(disk, texture.path, disk.Find(texture.path));
    KeepReplacedHeader(texture, existing);
    ExpectSurface(texture.bytes, c.written);
    EXPECT_EQ(std::vector<std::uint8_t>(texture.bytes.begin() + wal_layout::kHeaderSize, texture.bytes.end()), levels);
  }
}

// A chain set with another tool, or by a sidecar since removed, is the user's
// data as the surface values are; a sidecar's "" still clears it, and a next
// frame the +N names give wins.
TEST_F(WalWriterTest, KeepsTheReplacedFilesNextFrameWhereNeitherSidecarNorNamesGiveOne) {
  const PixelImage image = Loaded(MakePicture(16, 16, [](int, int) { return Red(1); }));
  struct Case {
    const char* what;
    const char* file;
    const char* oldNext;
    std::optional<std::string> animation;
    const char* written;
  } cases[] = {
      {"no sidecar", "t", "test/lava2", {}, "test/lava2"},
      {"no next frame before", "t", "", {}, ""},
      {"the sidecar clears it", "t", "test/lava2", "", ""},
      {"the sidecar's own", "t", "test/lava2", "test/lava3", "test/lava3"},
      {"the +N names", "+0t", "test/lava2", {}, "test/+1t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem disk;
    // Present in every case, but only "+0t" has a frame number that leads to it; for "t" it
    // changes nothing.
    disk.AddFile("/q/textures/test/+1t.png");
    const std::string path = "/q/textures/test/" + std::string(c.file) + ".wal";
    std::vector<std::uint8_t> old;
    // The old file's own name differs from both new ones, so a merge that copied the whole header
    // would be noticed.
    ASSERT_TRUE(BuildWal(image, "test/old", c.oldNext, palette, 0, old, {0x1, 0, 0}));
    disk.AddFile(path, old);
    SurfaceValues given;
    given.animation = c.animation;
    WalTexture texture;
    ASSERT_EQ(PrepareWal(disk, image, path, palette, 0, texture, given), WalResult::kReady);
    const ExistingTexture existing = ReadExistingTexture(disk, texture.path, disk.Find(texture.path));
    // True in every case, since the old flags 0x1 are taken over even where the next frame is not.
    EXPECT_TRUE(KeepReplacedHeader(texture, existing)) << "the flags at least are kept";
    EXPECT_EQ(texture.nextFrameName, c.written);
    std::string field = c.written;
    field.resize(32, '\0');
    EXPECT_EQ(TextAt(texture.bytes, wal_layout::kNextFrameOffset, 32), field);
    // c_str() ends the text at the first zero byte, which drops the padding before the comparison.
    EXPECT_EQ(TextAt(texture.bytes, wal_layout::kNameOffset, 32).c_str(), "test/" + std::string(c.file))
        << "the name is never the old file's";
  }
}

TEST(BuildWal, RefusesARecordWhosePixelsDoNotMatchItsSize) {
  const Palette palette = RedRamp();
  std::vector<std::uint8_t> bytes;
  PixelImage image{16, 16, PixelWords(255, 0)};
  EXPECT_FALSE(BuildWal(image, "a", "", palette, 0, bytes));
  // The product of two negative sides is 256 and matches the pixel count, so the sign has to be
  // checked on its own.
  image = {-16, -16, PixelWords(256, 0)};
  EXPECT_FALSE(BuildWal(image, "a", "", palette, 0, bytes));
  image = {16, 16, PixelWords(256, 0)};
  EXPECT_TRUE(BuildWal(image, "a", "", palette, 0, bytes));
  EXPECT_EQ(bytes.size(), 440u);
  // The same image that was just accepted, now with its width to be divided by 3, which does not
  // go into 16.
  EXPECT_FALSE(BuildWal(image, "a", "", palette, 0, bytes, {}, {3, 1}));
}

TEST(BuildWal, GivesAReducedTextureTheReducedSizeAndLayout) {
  const Palette palette = RedRamp();
  const PixelImage image{128, 64, PixelWords(128 * 64, 0xFF000000)};
  std::vector<std::uint8_t> bytes;
  // The last argument holds the divisors, width first: 128 / 4 and 64 / 2 both give 32. The header
  // and all four levels follow the reduced size, so level 0 takes 1024 bytes and level 1 starts at
  // 1124.
  ASSERT_TRUE(BuildWal(image, "a", "", palette, 0, bytes, {}, {4, 2}));
  // 32 x 32: levels of 1024, 256, 64 and 16 bytes.
  ASSERT_EQ(bytes.size(), 100u + 1024 + 256 + 64 + 16);
  EXPECT_EQ(WordAt(bytes, wal_layout::kWidthOffset), 32u);
  EXPECT_EQ(WordAt(bytes, wal_layout::kHeightOffset), 32u);
  const std::uint32_t offsets[] = {100, 1124, 1380, 1444};
  for (unsigned level = 0; level < 4; ++level) {
    EXPECT_EQ(WordAt(bytes, wal_layout::kMipOffsetsOffset + 4 * level), offsets[level]) << "level " << level;
  }
}

}  // namespace
}  // namespace morvex
