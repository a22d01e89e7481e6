/*
 * Checks the archive directory reader, the rule for entry names and the extraction tool, all on
 * small archives built in memory. MakePak lays out a well-formed archive, which the refusal test
 * then cuts or patches in one place per case. The tool test writes such an archive to a temporary
 * folder and runs the real program on it, judging by exit status and by the files it leaves.
 */
#include "pak_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "support/temp_dir.h"

namespace morvex {
namespace {

// MakePak cuts a name longer than the name field, so test names must stay within 56 characters.
struct File {
  std::string name;
  std::string bytes;
};

// An archive holding `files` in order, its directory at the end.
std::vector<std::uint8_t> MakePak(const std::vector<File>& files) {
  std::vector<std::uint8_t> pak;
  ByteWriter writer(pak);
  // The header names the directory's place before any file bytes are written, so the sizes are
  // summed first: one file of 6 bytes puts the directory at 12 + 6 = 18.
  std::size_t offset = kPakHeaderSize;
  for (const File& f : files) offset += f.bytes.size();
  writer.WriteText("PACK");
  writer.WriteU32(static_cast<std::uint32_t>(offset));
  writer.WriteU32(static_cast<std::uint32_t>(files.size() * kPakEntrySize));
  for (const File& f : files) writer.WriteText(f.bytes);
  // Follows the same order as the loop that wrote the bytes, or the offsets would point at other
  // files' data. Files of 6 and 2 bytes get offsets 12 and 18.
  std::uint32_t at = kPakHeaderSize;
  for (const File& f : files) {
    std::string name = f.name;
    name.resize(kPakNameSize, '\0');
    writer.WriteText(name);
    writer.WriteU32(at);
    writer.WriteU32(static_cast<std::uint32_t>(f.bytes.size()));
    at += static_cast<std::uint32_t>(f.bytes.size());
  }
  return pak;
}

// Overwrites four bytes, low byte first. The archive must already reach past at + 3, as nothing
// here checks it.
void PutU32(std::vector<std::uint8_t>& pak, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) pak[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(ReadPakDirectory, ListsEveryEntryWithItsPlace) {
  const std::vector<std::uint8_t> pak = MakePak({{"pics/colormap.pcx", "abcdef"}, {std::string(56, 'n'), "xy"}});
  std::vector<PakEntry> entries;
  ASSERT_EQ(ReadPakDirectory(pak, entries), kPakRead);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "pics/colormap.pcx");
  EXPECT_EQ(entries[0].offset, 12u);
  EXPECT_EQ(entries[0].length, 6u);
  EXPECT_EQ(entries[1].name, std::string(56, 'n'));  // a name filling its field has no zero
  EXPECT_EQ(entries[1].offset, 18u);
}

TEST(ReadPakDirectory, RefusesWhatDoesNotFitTheFile) {
  const std::vector<std::uint8_t> good = MakePak({{"a.pcx", "abcdef"}});
  // The single entry starts at 18 and takes 64 bytes: the name, then the offset at +56 and the
  // length at +60. The whole archive is 82 bytes long.
  const std::size_t directory = 12 + 6;
  struct Case {
    const char* what;
    std::size_t keep;  // bytes kept of the archive
    std::size_t at;    // where a 32-bit number is put (0: none)
    std::uint32_t value;
    int expected;
  };
  // The limits are missed by one: a directory at 19 ends at 83 of 82 bytes, and so does an entry
  // of 71 bytes from 12. The wrapping cases would pass a 32-bit sum: 0xFFFFFFF0 + 64 gives 48, and
  // 0xFFFFFFFC + 6 gives 2.
  const Case cases[] = {
      {"shorter than the header", 11, 0, 0, kPakNoHeader},
      {"another magic", good.size(), 0, 0, kPakBadMagic},
      {"directory past the end", good.size(), 4, static_cast<std::uint32_t>(directory + 1), kPakBadDirectory},
      {"directory offset that wraps", good.size(), 4, 0xFFFFFFF0u, kPakBadDirectory},
      {"directory of part of an entry", good.size(), 8, 63, kPakBadDirectory},
      {"directory cut short", good.size() - 1, 0, 0, kPakBadDirectory},
      {"entry past the end", good.size(), directory + 60, 7 + 64, kPakBadEntry},
      {"entry offset that wraps", good.size(), directory + 56, 0xFFFFFFFCu, kPakBadEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> pak(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    // An `at` of 0 means no patch, so the magic at offset 0 has to be spoilt separately.
    if (c.expected == kPakBadMagic) pak[0] = 'Q';
    if (c.at != 0) PutU32(pak, c.at, c.value);
    // Starts with one entry, so that the check for an empty list shows a refusal clears what the
    // caller passed in.
    std::vector<PakEntry> entries = {PakEntry{}};
    EXPECT_EQ(ReadPakDirectory(pak, entries), c.expected);
    EXPECT_TRUE(entries.empty());
  }
}

TEST(IsSafeRelativePath, RefusesNamesThatLeaveTheFolder) {
  struct Case {
    const char* name;
    bool safe;
  };
  // Two dots count only as a whole part of the path, which is why "a..b/c" passes. Backslashes
  // part names as slashes do, and "pics/.." is refused although it climbs no higher than the
  // folder itself.
  const Case cases[] = {
      {"pics/colormap.pcx", true}, {"colormap.pcx", true},     {"a..b/c", true},       {"", false},
      {"/etc/passwd", false},      {"\\windows\\x", false},    {"../x", false},        {"pics/../../x", false},
      {"pics\\..\\..\\x", false},  {"pics/..", false},         {"c:evil", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeRelativePath(c.name), c.safe);
  }
}

// The tool itself on an archive holding the palette picture and a name that
// climbs out of the folder.
TEST(PakExtract, WritesTheNamedFileAndNothingOutsideTheFolder) {
  const testing::TempDir dir;
  dir.MakeFolder("work");
  const std::vector<std::uint8_t> pak = MakePak({{"pics/colormap.pcx", "PCX bytes"}, {"../escape.txt", "no"}});
  dir.Write("work/pak0.pak", std::vector<unsigned char>(pak.begin(), pak.end()));
  // Runs inside "work", so "../escape.txt" would land directly in the temporary folder, where the
  // check below looks for it. The tool's output is dropped; only its status counts.
  const auto run = [&](const std::string& arguments) {
    const std::string command = "cd '" + dir.File("work") + "' && '" PAK_EXTRACT_BINARY "' pak0.pak " + arguments +
                                " > /dev/null 2>&1";
    return std::system(command.c_str());
  };

  EXPECT_EQ(run("pics/colormap.pcx"), 0);
  EXPECT_EQ(dir.Read("work/pics/colormap.pcx"), "PCX bytes");
  EXPECT_NE(run("../escape.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("escape.txt")));
  EXPECT_NE(run("missing.pcx"), 0);
}

}  // namespace
}  // namespace morvex
