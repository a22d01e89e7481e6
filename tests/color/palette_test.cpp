#include "color/palette.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/memory_file_system.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;

std::vector<std::uint8_t> Bytes(size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

TEST(LoadPalette, GivesEachResultAndLeavesAFailedRecordEmpty) {
  struct Case {
    const char* name;
    std::function<void(MemoryFileSystem&)> setUp;
    const char* path;
    PaletteResult result;
  };
  const Case cases[] = {
      {"768 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(768)); }, "q2.act", PaletteResult::kLoaded},
      {"no path given", [](MemoryFileSystem&) {}, "", PaletteResult::kNotFound},
      {"missing", [](MemoryFileSystem&) {}, "q2.act", PaletteResult::kNotFound},
      {"a directory", [](MemoryFileSystem& fs) { fs.AddFolder("q2.act"); }, "q2.act", PaletteResult::kNotFound},
      {"a FIFO", [](MemoryFileSystem& fs) { fs.AddFile("q2.act"); fs.Get("q2.act")->special = true; }, "q2.act",
       PaletteResult::kNotFound},
      {"no handle", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(768)); fs.handlesAvailable = false; },
       "q2.act", PaletteResult::kNoHandle},
      {"cannot open", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(768)); fs.failOpen.insert("q2.act"); },
       "q2.act", PaletteResult::kIoError},
      {"0 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(0)); }, "q2.act", PaletteResult::kNotAct},
      {"767 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(767)); }, "q2.act", PaletteResult::kNotAct},
      {"769 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(769)); }, "q2.act", PaletteResult::kNotAct},
      {"772 bytes", [](MemoryFileSystem& fs) { fs.AddFile("q2.act", Bytes(772)); }, "q2.act", PaletteResult::kNotAct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    c.setUp(files);
    Palette palette;
    palette.colors.assign(256, 0xFF123456u);
    palette.table.assign(65536, 9);
    EXPECT_EQ(LoadPalette(files, palette, c.path), c.result);
    EXPECT_EQ(palette.tableSize(), 0u) << "a load always drops the old table";
    EXPECT_EQ(palette.count(), c.result == PaletteResult::kLoaded ? 256 : 0);
  }
}

TEST(LoadPalette, BuildsColourWordsFromRedGreenBlueTriples) {
  MemoryFileSystem files;
  std::vector<std::uint8_t> bytes(768, 0);
  bytes[0] = 16, bytes[1] = 32, bytes[2] = 48;
  bytes[765] = 255, bytes[766] = 1, bytes[767] = 2;
  files.AddFile(".hidden.act", bytes);
  files.Get(".hidden.act")->readOnly = true;

  Palette palette;
  ASSERT_EQ(LoadPalette(files, palette, ".hidden.act"), PaletteResult::kLoaded);
  EXPECT_EQ(palette.colors[0], 0xFF102030u);
  EXPECT_EQ(palette.colors[1], 0xFF000000u);
  EXPECT_EQ(palette.colors[255], 0xFFFF0102u);
}

TEST(ReleasePalette, EmptiesTheRecordAndIsHarmlessTwice) {
  Palette palette;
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
