/*
 * Runs LoadPalette and ReleasePalette against files held in memory, so that missing files, failed
 * opens and short reads can be staged without a disk. Each case fills a fresh MemoryFileSystem,
 * loads a path into a Palette and compares the result code and the colours left behind. Bytes
 * supplies patterned palette data, which is loaded bare or wrapped by MakePalettePcx and MakePak.
 * ColorsFrom turns a file into its colour words, so that the same palette can be compared across
 * formats.
 */
#include "color/palette.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/game_files.h"
#include "support/memory_file_system.h"

namespace morvex {
namespace {

using testing::MakePak;
using testing::MakePalettePcx;
using testing::MemoryFileSystem;

// Byte i is i * 7 modulo 256: byte 36 is 252 and byte 37 wraps to 3. As 7 is odd, 256 consecutive
// bytes are all different, so colours read from a slightly wrong offset do not compare equal.
std::vector<std::uint8_t> Bytes(size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

TEST(LoadPalette, GivesEachResultAndLeavesAFailedRecordEmpty) {
  struct Case {
    const char* name;
    // Runs on a new file system for each case, so a failure switched on here cannot reach the next
    // one.
    std::function<void(MemoryFileSystem&)> setUp;
    const char* path;
    PaletteResult result;
  };
  const Case cases[] = {
      {"768 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(768)); }, "q2.act", PaletteResult::kLoaded},
      {"no path given", [](MemoryFileSystem&) {}, "", PaletteResult::kNotFound},
      {"missing", [](MemoryFileSystem&) {}, "q2.act", PaletteResult::kNotFound},
      {"a directory", [](MemoryFileSystem& fs) { fs.AddFolder("q2.act"); }, "q2.act", PaletteResult::kNotFound},
      {"a FIFO",
       [](MemoryFileSystem& fs) {
         fs.AddFile("q2.act");
         fs.Get("q2.act")->special = true;
       },
       "q2.act", PaletteResult::kNotFound},
      {"no handle",
       [](MemoryFileSystem& fs) {
         // The file has a loadable size, so the missing handle alone decides the result.
         fs.AddFile("q2.act", Bytes(768));
         fs.handlesAvailable = false;
       },
       "q2.act", PaletteResult::kNoHandle},
      {"cannot open",
       [](MemoryFileSystem& fs) {
         fs.AddFile("q2.act", Bytes(768));
         fs.failOpen.insert("q2.act");
       },
       "q2.act", PaletteResult::kIoError},
      {"0 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(0)); }, "q2.act", PaletteResult::kNotAct},
      {"767 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(767)); }, "q2.act", PaletteResult::kNotAct},
      {"769 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(769)); }, "q2.act", PaletteResult::kNotAct},
      {"771 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(771)); }, "q2.act", PaletteResult::kNotAct},
      // As image editors save it: a colour count and a transparent index follow.
      {"772 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(772)); }, "q2.act", PaletteResult::kLoaded},
      {"773 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(773)); }, "q2.act", PaletteResult::kNotAct},
      {"a pak that cannot be read",
       [](MemoryFileSystem& fs) {
         // The same empty archive gives kNoColormap when it can be read; here the budget of 5
         // bytes runs out first, and that has to be reported as a read failure.
         fs.AddFile("pak0.pak", MakePak({}));
         fs.readBudget = 5;
       },
       "pak0.pak", PaletteResult::kIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    c.setUp(files);
    Palette palette;
    // The record starts with 256 colours and a 16-bit table from an earlier load, so a failure
    // that returned without clearing them would show in the counts below.
    palette.colors.assign(256, 0xFF123456u);
    palette.table.assign(65536, 9);
    EXPECT_EQ(LoadPalette(files, palette, c.path), c.result);
    EXPECT_EQ(palette.tableSize(), 0u) << "a load always drops the old table";
    EXPECT_EQ(palette.count(), c.result == PaletteResult::kLoaded ? 256 : 0);
  }
}

TEST(LoadPalette, BuildsColourWordsFromRedGreenBlueTriples) {
  MemoryFileSystem files;
  // Three bytes make one colour, so colour 255 starts at byte 765. Its 255, 1, 2 become
  // 0xFFFF0102: red is the high colour byte, and the alpha is 0xFF even for the zero bytes of
  // colour 1.
  std::vector<std::uint8_t> bytes(768, 0);
  bytes[0] = 16, bytes[1] = 32, bytes[2] = 48;
  bytes[765] = 255, bytes[766] = 1, bytes[767] = 2;
  // Neither the leading dot nor the read-only mark may keep the file from loading.
  files.AddFile(".hidden.act", bytes);
  files.Get(".hidden.act")->readOnly = true;

  Palette palette;
  ASSERT_EQ(LoadPalette(files, palette, ".hidden.act"), PaletteResult::kLoaded);
  EXPECT_EQ(palette.colors[0], 0xFF102030u);
  EXPECT_EQ(palette.colors[1], 0xFF000000u);
  EXPECT_EQ(palette.colors[255], 0xFFFF0102u);
}

// The colours of a palette file, as the loader gives them.
std::vector<std::uint32_t> ColorsFrom(const std::vector<std::uint8_t>& file, const std::string& path) {
  // The path matters as much as the bytes, because its extension selects the format. The check is
  // an EXPECT since gtest's ASSERT macros cannot be used in a function that returns a value.
  MemoryFileSystem files;
  files.AddFile(path, file);
  Palette palette;
  EXPECT_EQ(LoadPalette(files, palette, path), PaletteResult::kLoaded) << path;
  return palette.colors;
}

// The game keeps its palette at the end of pics/colormap.pcx in its pak0.pak:
// each of them gives exactly the colours of the file's last 768 bytes.
TEST(LoadPalette, ReadsTheGamesPaletteFromItsPictureAndItsArchive) {
  const std::vector<std::uint8_t> pcx = MakePalettePcx(Bytes(768));
  const std::vector<std::uint8_t> lastBytes(pcx.end() - 768, pcx.end());
  const std::vector<std::uint32_t> expected = ColorsFrom(lastBytes, "q2.act");
  std::vector<std::uint8_t> act772 = lastBytes;
  act772.insert(act772.end(), {0, 1, 0xFF, 0});  // 256 colours, index 255 transparent

  // The other picture comes first and holds only the byte 3, so taking the archive's first PCX
  // would give 0xFF030303 throughout instead of the expected colours.
  const std::vector<std::uint8_t> pak =
      MakePak({{"pics/other.pcx", MakePalettePcx(std::vector<std::uint8_t>(768, 3))}, {"pics/colormap.pcx", pcx}});
  const struct {
    std::string path;
    std::vector<std::uint8_t> bytes;
  } files[] = {
      {"colormap.pcx", pcx}, {"COLORMAP.PCX", pcx}, {"pak0.pak", pak}, {"baseq2/PAK0.Pak", pak}, {"saved.act", act772}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(ColorsFrom(f.bytes, f.path), expected);
  }
}

// Of a pak's colormap.pcx only the header and the palette at its end are
// read: an entry as large as the archive costs no more than a small one.
TEST(LoadPalette, ReadsOnlyTheHeaderAndThePaletteOfAPaksPicture) {
  const std::vector<std::uint8_t> small = MakePalettePcx(Bytes(768));
  // The last 769 bytes are the palette mark and 768 colour bytes. They are cut off here and put
  // back after 8 MiB of pixel data, so the palette still ends the entry.
  std::vector<std::uint8_t> large(small.begin(), small.end() - 769);
  large.resize(large.size() + (8 << 20), 0xC1);  // runs of one pixel
  large.insert(large.end(), small.end() - 769, small.end());
  MemoryFileSystem files;
  files.AddFile("pak0.pak", MakePak({{"pics/colormap.pcx", large}}));
  // Far less than the 8 MiB entry: reading the picture through would exhaust the budget and fail
  // the load.
  files.readBudget = 4096;
  Palette palette;
  ASSERT_EQ(LoadPalette(files, palette, "pak0.pak"), PaletteResult::kLoaded);
  EXPECT_EQ(palette.colors, ColorsFrom(small, "colormap.pcx"));
}

TEST(LoadPalette, RefusesGameFilesWithoutThePalette) {
  const std::vector<std::uint8_t> pcx = MakePalettePcx(Bytes(768));
  // Works on a copy, so each case differs from a loadable picture in one byte only.
  const auto changed = [&pcx](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = pcx;
    bytes[at] = value;
    return bytes;
  };
  std::vector<std::uint8_t> pastTheEnd = MakePak({{"pics/colormap.pcx", pcx}});
  pastTheEnd[4] = 0xFF;  // the directory's offset
  std::vector<std::uint8_t> entryPastTheEnd = MakePak({{"pics/colormap.pcx", pcx}});
  // The directory entry ends the archive and its length is little-endian, so this is the top byte:
  // the length becomes at least 0x10000000, 256 MiB.
  entryPastTheEnd[entryPastTheEnd.size() - 1] = 0x10;  // the entry's length
  // The extension decides which checks apply: Bytes(768) loads as an .act but gives kNoPcxPalette
  // as c.pcx and kNotPak as p.pak.
  const struct {
    const char* what;
    std::string path;
    std::vector<std::uint8_t> bytes;
    PaletteResult result;
  } cases[] = {
      {"a PCX of the palette alone", "c.pcx", std::vector<std::uint8_t>(pcx.end() - 769, pcx.end()),
       PaletteResult::kNoPcxPalette},
      {"a PCX one byte short", "c.pcx", std::vector<std::uint8_t>(pcx.begin() + 1, pcx.end()),
       PaletteResult::kNoPcxPalette},
      {"no PCX maker byte", "c.pcx", changed(0, 0), PaletteResult::kNoPcxPalette},
      {"a 4-bit PCX", "c.pcx", changed(3, 4), PaletteResult::kNoPcxPalette},
      {"a PCX of three planes", "c.pcx", changed(65, 3), PaletteResult::kNoPcxPalette},
      {"no palette mark", "c.pcx", changed(pcx.size() - 769, 0), PaletteResult::kNoPcxPalette},
      {"an ACT named .pcx", "c.pcx", Bytes(768), PaletteResult::kNoPcxPalette},
      {"a PCX named .act", "c.act", pcx, PaletteResult::kNotAct},
      {"no archive", "p.pak", Bytes(768), PaletteResult::kNotPak},
      {"an empty file named .pak", "p.pak", {}, PaletteResult::kNotPak},
      {"no colormap.pcx", "p.pak", MakePak({{"pics/colormap.pcy", pcx}}), PaletteResult::kNoColormap},
      {"an empty archive", "p.pak", MakePak({}), PaletteResult::kNoColormap},
      {"a directory past the end", "p.pak", pastTheEnd, PaletteResult::kBadPak},
      {"an entry past the end", "p.pak", entryPastTheEnd, PaletteResult::kBadPak},
      {"a colormap.pcx without a palette", "p.pak", MakePak({{"pics/colormap.pcx", Bytes(768)}}),
       PaletteResult::kNoPcxPalette},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile(c.path, c.bytes);
    Palette palette;
    EXPECT_EQ(LoadPalette(files, palette, c.path), c.result);
    // A refused file must not leave part of its colours in the record.
    EXPECT_EQ(palette.count(), 0);
  }
}

TEST(ReleasePalette, EmptiesTheRecordAndIsHarmlessTwice) {
  Palette palette;
  // Both vectors need storage of their own first, or the capacity checks would prove nothing;
  // clear() alone would keep that storage.
  palette.colors.assign(256, 1);
  palette.table.assign(65536, 1);
  ReleasePalette(palette);
  ReleasePalette(palette);
  EXPECT_EQ(palette.count(), 0);
  EXPECT_EQ(palette.tableSize(), 0u);
  // Freed, not only emptied.
  EXPECT_EQ(palette.colors.capacity(), 0u);
  EXPECT_EQ(palette.table.capacity(), 0u);
}

}  // namespace
}  // namespace morvex
