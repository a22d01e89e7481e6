/*
 * Checks LoadMapFile, which reads a map's header and lump directory but the bytes of just one
 * asked lump, and ReleaseMapFile, which empties the record again. The tests build map files byte
 * by byte with the BSP writer, put them into a MemoryFileSystem and load them into a LoadedMap.
 * They cover the result code of each fault, the contents of the record after success and failure,
 * and the zeros that stand in for bytes past the end of the file. One record may be loaded
 * repeatedly without a release in between, since each load starts it afresh.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "files/map_file.h"
#include "support/bsp_writer.h"
#include "support/memory_file_system.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::BspDirectory;
using testing::BspEntry;
using testing::BspFile;
using testing::BspHeader;
using testing::kBspWriterHeaderSize;
using testing::MemoryFileSystem;
using testing::TestConsole;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A header whose directory holds one entry besides empty ones, followed by some bytes.
std::vector<std::uint8_t> MapWithEntry(int lump, BspEntry entry) {
  BspDirectory directory;
  directory[static_cast<std::size_t>(lump)] = entry;
  std::vector<std::uint8_t> bytes = BspHeader(directory);
  // The file is then 160 + 64 = 224 bytes long, the size that the range cases are measured
  // against.
  bytes.resize(bytes.size() + 64, 0x5A);
  return bytes;
}

void ExpectNoLumpBytes(const LoadedMap& buffer) {
  // The directory has its 19 entries even after a failed load, so callers can index it. A failed
  // ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(buffer.lumps.size(), 19u);
  for (const BspLump& lump : buffer.lumps) EXPECT_TRUE(lump.data.empty());
}

TEST(LoadMapFile, FailsWithTheCodeOfEachFault) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void(MemoryFileSystem&)> setup;
    MapResult result;
  };
  const auto file = [](std::vector<std::uint8_t> bytes) {
    // The bytes are captured by copy because the setup runs later, when the argument of the outer
    // call no longer exists.
    return [bytes](MemoryFileSystem& files) { files.AddFile("maps/x.bsp", bytes); };
  };
  // The lump cases sit on the limits: a length of 225 is one more than the 224-byte file, and
  // INT_MAX - 4 + 8 does not fit a signed 32-bit sum. A negative offset is refused even when the
  // length is 0.
  const Case cases[] = {
      {"no path", "", file(BspFile({})), MapResult::kNoPath},
      {"no handle", "maps/x.bsp",
       [](MemoryFileSystem& files) {
         // The file is present and valid, so the lack of a handle is the only thing that can fail.
         files.AddFile("maps/x.bsp", BspFile({}));
         files.handlesAvailable = false;
       },
       MapResult::kNoHandle},
      {"missing", "maps/x.bsp", [](MemoryFileSystem&) {}, MapResult::kNotFound},
      {"a folder of that name", "maps/x.bsp", [](MemoryFileSystem& files) { files.AddFolder("maps/x.bsp"); },
       MapResult::kNotFound},
      {"a system file", "maps/x.bsp",
       [](MemoryFileSystem& files) {
         files.AddFile("maps/x.bsp", BspFile({}));
         files.Get("maps/x.bsp")->special = true;
       },
       MapResult::kNotFound},
      {"open fails", "maps/x.bsp",
       [](MemoryFileSystem& files) {
         files.AddFile("maps/x.bsp", BspFile({}));
         files.failOpen.insert("maps/x.bsp");
       },
       MapResult::kOpenFailed},
      {"empty", "maps/x.bsp", file({}), MapResult::kEmpty},
      {"wrong magic", "maps/x.bsp", file(BspHeader({}, "IBSQ")), MapResult::kBadMagic},
      {"magic cut short", "maps/x.bsp", file(Bytes("IBS")), MapResult::kBadMagic},
      {"version 46", "maps/x.bsp", file(BspHeader({}, "IBSP", 46)), MapResult::kBadVersion},
      {"negative offset", "maps/x.bsp", file(MapWithEntry(5, {-4, 8})), MapResult::kBadLump},
      {"negative offset of an empty lump", "maps/x.bsp", file(MapWithEntry(0, {-1, 0})), MapResult::kBadLump},
      {"negative length", "maps/x.bsp", file(MapWithEntry(7, {160, -1})), MapResult::kBadLump},
      {"length 2 GiB", "maps/x.bsp", file(MapWithEntry(5, {160, INT_MAX})), MapResult::kBadLump},
      {"length 0x80000000, negative when signed", "maps/x.bsp", file(MapWithEntry(5, {160, INT_MIN})),
       MapResult::kBadLump},
      {"longer than the file", "maps/x.bsp", file(MapWithEntry(18, {0, 160 + 64 + 1})), MapResult::kBadLump},
      {"range past 2 GiB", "maps/x.bsp", file(MapWithEntry(3, {INT_MAX - 4, 8})), MapResult::kBadLump},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    c.setup(files);
    TestConsole console;
    LoadedMap buffer;
    // Lump 5 is asked for throughout, yet the bad entry is also placed in lumps 0, 3, 7 and 18:
    // one bad entry refuses the whole map, whichever lump is wanted.
    EXPECT_EQ(LoadMapFile(console, files, buffer, c.path, 5), c.result);
    // The line is printed before any fault is found, so even an empty path shows as Loading ""...
    EXPECT_EQ(console.text, "Loading \"" + c.path + "\"...\n");
    ExpectNoLumpBytes(buffer);
    ReleaseMapFile(buffer);
  }
}

TEST(LoadMapFile, ReadsTheDirectoryAndTheBytesOfTheAskedLumpAlone) {
  std::array<std::vector<std::uint8_t>, 19> lumps;
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    // Each lump has its own length and fill value, so a mix-up of two lumps shows; lump 3 stays
    // empty.
    if (i != 3) lumps[i].assign(i + 2, static_cast<std::uint8_t>(0xC0 + i));
  }
  lumps[5] = {1, 2, 3, 4, 5, 6, 7};
  MemoryFileSystem files;
  files.AddFile("x.bsp", BspFile(lumps));
  TestConsole console;
  LoadedMap buffer;

  // The same record serves all four loads, so the bytes of the previously asked lump must be gone
  // each time. Asking for the empty lump 3 still succeeds.
  for (const int asked : {5, 0, 18, 3}) {
    SCOPED_TRACE(asked);
    ASSERT_EQ(LoadMapFile(console, files, buffer, "x.bsp", asked), MapResult::kLoaded);
    // The letters I, B, S, P are 0x49, 0x42, 0x53, 0x50, read as a little-endian number.
    EXPECT_EQ(buffer.magic, 0x50534249u);
    EXPECT_EQ(buffer.version, 38);
    ASSERT_EQ(buffer.lumps.size(), 19u);
    std::int32_t offset = 160;
    for (std::size_t i = 0; i < lumps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(buffer.lumps[i].data, i == static_cast<std::size_t>(asked) ? lumps[i] : std::vector<std::uint8_t>());
      EXPECT_EQ(buffer.lumps[i].length, static_cast<std::int32_t>(lumps[i].size()));
      // Lumps follow each other from the end of the header: lump 0 at 160 with 2 bytes, lump 1 at
      // 162 with 3, lump 2 at 165. The empty lump 3 has offset 0 and does not move the count.
      EXPECT_EQ(buffer.lumps[i].offset, i == 3 ? 0 : offset);
      offset += buffer.lumps[i].length;
    }
  }

  // A later load starts from an empty record, so a failure keeps nothing of this map.
  EXPECT_EQ(LoadMapFile(console, files, buffer, "gone.bsp", 5), MapResult::kNotFound);
  ExpectNoLumpBytes(buffer);

  ReleaseMapFile(buffer);
  EXPECT_EQ(buffer.magic, 0u);
  EXPECT_EQ(buffer.version, 0);
  EXPECT_TRUE(buffer.lumps.empty());
  // A second release of the same record must do no harm.
  ReleaseMapFile(buffer);
  EXPECT_TRUE(buffer.lumps.empty());
}

TEST(LoadMapFile, HoldsNoMoreThanTheFileWhenEveryLumpCoversIt) {
  constexpr std::int32_t kFileSize = 4096;
  BspDirectory directory;
  directory.fill({0, kFileSize});
  std::vector<std::uint8_t> bytes = BspHeader(directory);
  for (std::int32_t i = kBspWriterHeaderSize; i < kFileSize; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  MemoryFileSystem files;
  files.AddFile("x.bsp", bytes);
  TestConsole console;
  LoadedMap buffer;

  ASSERT_EQ(LoadMapFile(console, files, buffer, "x.bsp", 5), MapResult::kLoaded);
  std::size_t held = 0;
  // Capacity is summed rather than size, so memory reserved but not filled counts too. Loading all
  // 19 lumps would hold 19 * 4096 = 77824 bytes instead of 4096.
  for (const BspLump& lump : buffer.lumps) held += lump.data.capacity();
  EXPECT_EQ(held, bytes.size());
  EXPECT_EQ(buffer.lumps[5].data, bytes);
  ReleaseMapFile(buffer);
}

TEST(LoadMapFile, ReadsZerosPastTheEndOfTheFile) {
  BspDirectory directory;
  directory[5] = {160 + 2, 6};  // runs 2 bytes into the 4 that follow the header, then past the end
  directory[9] = {1000, 3};     // lies wholly past the end
  std::vector<std::uint8_t> bytes = BspHeader(directory);
  bytes.insert(bytes.end(), {0x11, 0x22, 0x33, 0x44});
  MemoryFileSystem files;
  files.AddFile("x.bsp", bytes);
  TestConsole console;
  LoadedMap buffer;

  ASSERT_EQ(LoadMapFile(console, files, buffer, "x.bsp", 5), MapResult::kLoaded);
  // The file has 164 bytes and the lump starts at 162, so two bytes are real and the other four
  // are zeros.
  EXPECT_EQ(buffer.lumps[5].data, (std::vector<std::uint8_t>{0x33, 0x44, 0, 0, 0, 0}));
  ASSERT_EQ(LoadMapFile(console, files, buffer, "x.bsp", 9), MapResult::kLoaded);
  EXPECT_EQ(buffer.lumps[9].data, (std::vector<std::uint8_t>{0, 0, 0}));

  // Only magic and version: the directory reads as zeros, so every lump is empty.
  files.AddFile("short.bsp", Bytes(std::string_view("IBSP\x26\0\0\0", 8)));
  // The byte 0x26 is version 38, so the file passes the version check, and a header cut short
  // after it is no fault.
  ASSERT_EQ(LoadMapFile(console, files, buffer, "short.bsp", 5), MapResult::kLoaded);
  ExpectNoLumpBytes(buffer);
  ReleaseMapFile(buffer);
}

}  // namespace
}  // namespace morvex
