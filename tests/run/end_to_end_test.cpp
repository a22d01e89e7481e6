/*
 * Runs the built converter as a separate process on small folders made for each test, then checks
 * its exit status, its printed lines and the bytes of the .wal textures it leaves behind. A test
 * lays out palettes, pictures, maps or sidecars in a TempDir, calls RunBinary with that folder or
 * one below it as the working folder, and reads the results back through WordAt, Field, Surface
 * and WalFiles. Every test that saves pictures declares an ImageLibrary first, so it outlives
 * everything else in the test. Expected offsets follow the .wal layout: a 100-byte header, then
 * four levels, each a quarter the size of the one before.
 */
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "support/bsp_writer.h"
#include "support/game_files.h"
#include "support/image_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/image_library.h"

namespace morvex {
namespace {

using testing::ImageFormat;
using testing::MakePak;
using testing::MakePalettePcx;
using testing::MakePicture;
using testing::SaveImage;
using testing::TempDir;

// Reads a little-endian 32-bit word, so the result does not depend on the host's byte order. Bytes
// 2C 01 00 00 give 0x12C, or 300. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended into the higher bits, and at() throws when the file is too short.
std::uint32_t WordAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
  return value;
}

// Gives the text of a 32-byte name field up to its first zero byte. When all 32 bytes are used,
// find returns npos and the whole field is kept. An offset past the end of the file makes substr
// throw.
std::string Field(const std::string& bytes, std::size_t offset) {
  const std::string field = bytes.substr(offset, 32);
  return field.substr(0, field.find('\0'));
}

TEST(EndToEnd, ConvertsAFolderOfImagesIntoTextures) {
  const ImageLibrary library;
  const TempDir dir;
  {
    // The inner block closes the stream, and so flushes the palette to disk, before the converter
    // is started.
    std::ofstream palette(dir.File("grey.act"), std::ios::binary);
    // Entry i is the grey (i, i, i), so the index stored for an opaque grey picture equals its
    // level, and the checks below can compare pixel bytes with the levels directly.
    for (int i = 0; i < 256; ++i) palette << static_cast<char>(i) << static_cast<char>(i) << static_cast<char>(i);
  }
  const std::string folder = dir.File("textures/e1u1");
  std::filesystem::create_directories(folder);
  // Returns a pixel function for one opaque grey: level 90 (0x5A) gives 0xFF5A5A5A. The inner
  // lambda must capture the level by value, because it is called after the outer one has returned.
  const auto grey = [](std::uint32_t level) {
    return [level](int, int) { return 0xFF000000u | level << 16 | level << 8 | level; };
  };
  ASSERT_TRUE(SaveImage(folder + "/floor.png", ImageFormat::kPng, MakePicture(32, 32, grey(90))));
  ASSERT_TRUE(SaveImage(folder + "/+0glow.png", ImageFormat::kPng, MakePicture(16, 16, grey(10))));
  ASSERT_TRUE(SaveImage(folder + "/+1glow.tga", ImageFormat::kTarga, MakePicture(16, 16, grey(200))));
  // An 8 x 8 picture must be refused, while the 16 x 16 ones above are accepted.
  ASSERT_TRUE(SaveImage(folder + "/tiny.png", ImageFormat::kPng, MakePicture(8, 8, grey(1))));

  const testing::BinaryRun run = testing::RunBinary({"-PAL", "grey.act", "-F", "textures/e1u1"}, dir.path());
  const std::string& output = run.output;
  EXPECT_EQ(run.status, 0);
  // The elapsed seconds differ between runs, so a pattern matches them. The count is 4 although
  // three textures are written, because the refused tiny.png is counted too.
  EXPECT_TRUE(std::regex_search(output, std::regex("\nConverted 4 file\\(s\\) in [0-9]+s\n$"))) << output;
  EXPECT_NE(output.find("textures/e1u1/tiny.png: image too small!\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Writing textures/e1u1/+0glow.wal...\nNext frame: e1u1/+1glow\n"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(folder + "/tiny.wal"));

  const std::string floor = dir.Read("textures/e1u1/floor.wal");
  // The four levels of a 32 x 32 texture: 32 * 32, 16 * 16, 8 * 8 and 4 * 4 bytes after the
  // header. This is an ASSERT because the checks below read at fixed offsets.
  ASSERT_EQ(floor.size(), 100u + 1024 + 256 + 64 + 16);
  EXPECT_EQ(Field(floor, 0), "e1u1/floor");
  EXPECT_EQ(Field(floor, 56), "");
  EXPECT_EQ(WordAt(floor, 32), 32u);
  // Averaging a single grey gives the same grey, so all 1360 pixel bytes of the four levels must
  // be 90.
  EXPECT_EQ(floor.substr(100), std::string(1024 + 256 + 64 + 16, static_cast<char>(90)));

  const std::string second = dir.Read("textures/e1u1/+1glow.wal");
  // 100 header bytes plus 256 + 64 + 16 + 4 for a 16 x 16 texture.
  ASSERT_EQ(second.size(), 440u);
  EXPECT_EQ(Field(second, 0), "e1u1/+1glow");
  // The last frame points back to the first, which closes the animation loop: +0glow names +1glow,
  // and +1glow names +0glow.
  EXPECT_EQ(Field(second, 56), "e1u1/+0glow");
  EXPECT_EQ(static_cast<unsigned char>(second[100]), 200u);
  // No temporary file is left beside the textures.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 7);
}

// The .wal files below `folder`, relative to it, sorted.
std::vector<std::string> WalFiles(const std::string& folder) {
  std::vector<std::string> found;
  // The iterator also enters folders whose names begin with a dot, so a texture written there by
  // mistake shows up in the result.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".wal") {
      // generic_string uses forward slashes on every system, so one expected list serves them all.
      found.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
    }
  }
  // Directory iteration has no specified order, so the comparison with a fixed list needs the
  // sort.
  std::sort(found.begin(), found.end());
  return found;
}

// Writes 768 bytes in which entry i is the grey (i, i, i). A pixel byte in a converted opaque grey
// picture can then be read as its grey level.
void WriteGreyPalette(const TempDir& dir) {
  std::string palette;
  for (int i = 0; i < 256; ++i) palette.append(3, static_cast<char>(i));
  dir.Write("grey.act", palette);
}

TEST(EndToEnd, ConvertsAWholeTreeWithSubFolders) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  const auto picture = MakePicture(16, 16, [](int, int) { return 0xFF404040u; });
  // The paths are listed out of order, so the order of the output must come from the converter.
  // The picture below .hidden must not be converted. All five are saved as PNG data, including the
  // one named .tga.
  for (const char* path : {"textures/top.png", "textures/b/one.tga", "textures/a/two.png",
                           "textures/a/deeper/three.png", "textures/.hidden/skipped.png"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(path)).parent_path());
    ASSERT_TRUE(SaveImage(dir.File(path), ImageFormat::kPng, picture)) << path;
  }

  // The palette is named without its extension here, while the file on disk is grey.act.
  const auto run = testing::RunBinary({"-PAL", "grey", "-F", "textures", "-SubFolders"}, dir.path());
  EXPECT_EQ(run.status, 0);
  // A folder's own pictures come before those of its sub folders, and sub folders come in name
  // order: top, then a/two, then a/deeper/three, then b/one. The count of 4 leaves out the hidden
  // picture.
  EXPECT_NE(run.output.find(":: OPTIONS\n   Also parse sub folders\n"
                            "Searching for files in sub folders...\n"
                            "Writing textures/top.wal...\n"
                            "Writing textures/a/two.wal...\n"
                            "Writing textures/a/deeper/three.wal...\n"
                            "Writing textures/b/one.wal...\n"
                            "Converted 4 file(s) in "),
            std::string::npos)
      << run.output;
  // Looks at the disk as well as the output, so a texture written without being reported would
  // also fail the test.
  EXPECT_EQ(WalFiles(dir.File("textures")),
            (std::vector<std::string>{"a/deeper/three.wal", "a/two.wal", "b/one.wal", "top.wal"}));
}

TEST(EndToEnd, ConvertsTheTexturesAMapUses) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  const auto picture = MakePicture(16, 16, [](int, int) { return 0xFF808080u; });
  for (const char* path :
       {"textures/e1u1/floor.tga", "textures/e1u1/wall.tga", "textures/e1u1/unused.tga", "textures/e1u1/wall.png"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(path)).parent_path());
    ASSERT_TRUE(SaveImage(dir.File(path), ImageFormat::kTarga, picture)) << path;
  }
  std::vector<std::uint8_t> texInfo;
  // The names cover a repeated texture, a path that climbs out of the textures folder and a
  // texture without a picture. wall comes before floor to tell the map's order from name order.
  for (const char* name : {"e1u1/wall", "e1u1/floor", "e1u1/wall", "../../escape", "e1u1/missing"}) {
    const auto record = testing::TexInfoRecord(name);
    texInfo.insert(texInfo.end(), record.begin(), record.end());
  }
  std::filesystem::create_directories(dir.File("maps"));
  dir.Write("maps/demo.bsp", testing::BspWithTexInfo(texInfo));

  // The option names a .map file, but only the .bsp exists: the converter has to switch the
  // extension before loading.
  const auto run = testing::RunBinary({"-PAL", "grey", "-F", "textures", "-S", "maps/demo.map"}, dir.path());
  EXPECT_EQ(run.status, 0);
  // Textures are handled in the order the map first uses them, and the second e1u1/wall adds
  // nothing. The count of 3 is made of wall, floor and missing; the skipped name is not counted.
  EXPECT_NE(run.output.find("Forcing BSP filename.\n"
                            "Loading \"maps/demo.bsp\"...\n"
                            "Skipping unsafe texture name \"../../escape\"\n"
                            "Writing textures/e1u1/wall.wal...\n"
                            "Writing textures/e1u1/floor.wal...\n"
                            "textures/e1u1/missing.tga: unable to read!\n"
                            "Converted 3 file(s) in "),
            std::string::npos)
      << run.output;
  // unused.tga lies in the folder but not in the map, so it must have no texture yet. The next run
  // depends on that.
  EXPECT_EQ(WalFiles(dir.File("textures")), (std::vector<std::string>{"e1u1/floor.wal", "e1u1/wall.wal"}));

  const auto fallback =
      testing::RunBinary({"-PAL", "grey", "-F", "textures/e1u1", "-S", "absent.bsp", "-SK"}, dir.path());
  EXPECT_NE(fallback.output.find("Loading \"absent.bsp\"...\n"
                                 "Couldn't load absent.bsp (error -3)\n"),
            std::string::npos)
      << fallback.output;
  // When the map cannot be loaded, the run falls back to converting the whole folder, which shows
  // in the one picture the map does not use.
  EXPECT_NE(fallback.output.find("Writing textures/e1u1/unused.wal...\n"), std::string::npos) << fallback.output;

  // Started inside the textures folder, the textures keep their folder in their names.
  std::filesystem::remove(dir.File("textures/e1u1/wall.wal"));
  // Without -F the converter works from its own working folder and reports paths that start with
  // "./", which must not get into the stored name. wall.wal was removed first, so the name read
  // below can only come from this run.
  const auto inside =
      testing::RunBinary({"-PAL", "../grey.act", "-S", "../maps/demo.bsp", "-SK"}, dir.File("textures"));
  EXPECT_NE(inside.output.find("Writing ./e1u1/wall.wal...\n"), std::string::npos) << inside.output;
  EXPECT_EQ(Field(dir.Read("textures/e1u1/wall.wal"), 0), "e1u1/wall");
}

#if !defined(_WIN32)
// Started inside a textures folder that a link leads to, as the shell names the
// folder (PWD): the texture keeps the folder below it in its name.
TEST(EndToEnd, NamesTexturesBelowATexturesFolderReachedThroughALink) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  std::filesystem::create_directories(dir.File("art/e1u1"));
  dir.MakeFolder("baseq2");
  // The target of a symbolic link is resolved from the folder that holds the link, so "../art"
  // leads from baseq2 to the art folder beside it.
  ASSERT_EQ(::symlink("../art", dir.File("baseq2/textures").c_str()), 0);
  ASSERT_TRUE(SaveImage(dir.File("art/e1u1/floor.png"), ImageFormat::kPng,
                        MakePicture(16, 16, [](int, int) { return 0xFF808080u; })));
  const std::string inside = dir.File("baseq2/textures/e1u1");
  // The system reports a working folder with its links resolved, here ending in art/e1u1, where no
  // "textures" part is left to cut the name at. PWD keeps the path through the link. The palette
  // needs its full path because the run starts in another folder.
  const auto run = testing::RunBinary({"-PAL", dir.File("grey.act")}, inside, "", {"PWD=" + inside});
  EXPECT_EQ(run.status, 0) << run.output;
  // Read through the real folder: this is the same file the converter reached through the link.
  EXPECT_EQ(Field(dir.Read("art/e1u1/floor.wal"), 0), "e1u1/floor");
}
#endif

TEST(EndToEnd, BuildsTheConversionTableThenLoadsIt) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  std::filesystem::create_directories(dir.File("textures"));
  ASSERT_TRUE(SaveImage(dir.File("textures/a.png"), ImageFormat::kPng,
                        MakePicture(16, 16, [](int, int) { return 0xFF102030u; })));

  const auto built = testing::RunBinary({"-PAL", "grey", "-F", "textures", "-LU", "q2"}, dir.path());
  EXPECT_EQ(built.status, 0);
  EXPECT_NE(built.output.find("Initializing conversion table...\nWriting conversion table...\n"
                              "Writing textures/a.wal...\n"),
            std::string::npos)
      << built.output;
  // One byte for each 24-bit colour: 256 * 256 * 256.
  EXPECT_EQ(std::filesystem::file_size(dir.File("q2.dat")), 16777216u);

  // The texture from the first run is still there, so -R is needed for it to be written again. The
  // same index must come out of the loaded table.
  const auto loaded = testing::RunBinary({"-PAL", "grey", "-F", "textures", "-LU", "q2", "-R"}, dir.path());
  EXPECT_EQ(loaded.status, 0);
  EXPECT_NE(loaded.output.find("Loading conversion table...\nWriting textures/a.wal...\n"), std::string::npos)
      << loaded.output;
  // Grey 0x20 (green 0x20 between red 0x10 and blue 0x30) is nearest to index 32.
  EXPECT_EQ(static_cast<unsigned char>(dir.Read("textures/a.wal").at(100)), 32u);

  // With the greys in reverse order the stored table is wrong: it is rebuilt and
  // serves the run, and without a keyboard the file is kept.
  std::string reversed;
  // Entry i now holds the grey 255 - i, so each grey moves to the mirrored index.
  for (int i = 255; i >= 0; --i) reversed.append(3, static_cast<char>(i));
  dir.Write("reversed.act", reversed);
  const std::string stored = dir.Read("q2.dat");
  // With the old texture gone, the only question this run can ask is the one about q2.dat.
  std::filesystem::remove(dir.File("textures/a.wal"));
  const auto other = testing::RunBinary({"-PAL", "reversed", "-F", "textures", "-LU", "q2"}, dir.path());
  EXPECT_EQ(other.status, 0);
  EXPECT_NE(other.output.find("Loading conversion table...\nConversion table does not match the palette\n"
                              "Initializing conversion table...\n"
                              "\"q2.dat\" already exists, replace? [Yes/No/Always/Skip all]\n"
                              "Writing textures/a.wal...\n"),
            std::string::npos)
      << other.output;
  // Grey 32 sits at index 223 in the reversed palette. A run that still used the stored table
  // would write 32.
  EXPECT_EQ(static_cast<unsigned char>(dir.Read("textures/a.wal").at(100)), 255u - 32u);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both 16 MiB strings on a mismatch.
  EXPECT_TRUE(dir.Read("q2.dat") == stored);

  // A table that cannot be stored still serves the run, which ends with status 3.
  const auto unwritable = testing::RunBinary({"-PAL", "grey", "-F", "textures", "-LU", "absent/q2", "-R"}, dir.path());
  // Failing to store the table changes the exit status but does not stop the conversion, as the
  // output below shows.
  EXPECT_EQ(unwritable.status, 3);
  EXPECT_NE(unwritable.output.find("Writing conversion table...\nConversion table not written: no such folder\n"
                                   "Writing textures/a.wal...\nConverted 1 file(s) in "),
            std::string::npos)
      << unwritable.output;
}

TEST(EndToEnd, SurvivesHostileImages) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  dir.MakeFolder("in");
  std::string noise;
  // Multiplying modulo 2^32 and keeping the top byte gives noise that is the same on every run: i
  // = 0, 1, 2 give 0x00, 0x9E, 0x3C.
  for (std::uint32_t i = 0; i < 4096; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
  dir.Write("in/noise.png", noise);
  dir.Write("in/empty.tga", "");
  ASSERT_TRUE(SaveImage(dir.File("in/whole.png"), ImageFormat::kPng, MakePicture(64, 64, [](int x, int y) {
                          return 0xFF000000u | static_cast<std::uint32_t>(x * y);
                        })));
  const std::string whole = dir.Read("in/whole.png");
  // The first half of a real PNG has a valid signature and header, so the failure comes only once
  // the picture data runs out.
  dir.Write("in/cut.png", whole.substr(0, whole.size() / 2));
  ASSERT_TRUE(
      SaveImage(dir.File("in/dot.png"), ImageFormat::kPng, MakePicture(1, 1, [](int, int) { return 0xFFFFFFFFu; })));
  // A picture at the other extreme: 65536 wide but only 16 high. It must be converted in full.
  ASSERT_TRUE(SaveImage(dir.File("in/long.png"), ImageFormat::kPng, MakePicture(65536, 16, [](int x, int) {
                          return 0xFF000000u | static_cast<std::uint32_t>(x & 255);
                        })));
#if !defined(_WIN32)
  // Opening a FIFO for reading blocks until a writer appears, so a converter that tried it would
  // hang here.
  ASSERT_EQ(::mkfifo(dir.File("in/pipe.tga").c_str(), 0600), 0);
#endif
  // The whole picture was only needed as the source of cut.png. Left in place, it would raise the
  // count below from 5 to 6.
  std::filesystem::remove(dir.File("in/whole.png"));

  const auto run = testing::RunBinary({"-PAL", "grey", "-F", "in"}, dir.path());
  EXPECT_EQ(run.status, 0);
  // Each line is searched for on its own, so the order of the files is not tested here.
  for (const char* line :
       {"in/noise.png: unable to read!\n", "in/empty.tga: unable to read!\n", "in/cut.png: unable to read!\n",
        "in/dot.png: image too small!\n", "Writing in/long.wal...\n", "Converted 5 file(s) in "}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  EXPECT_EQ(run.output.find("pipe"), std::string::npos) << "a FIFO is never listed nor opened";
  // The four levels add up to 1 + 1/4 + 1/16 + 1/64 = 85/64 of the pixels. Multiplying before
  // dividing keeps the integer result exact: 1048576 * 85 / 64 = 1392640, plus the header.
  EXPECT_EQ(std::filesystem::file_size(dir.File("in/long.wal")), 100u + 65536 * 16 * (1 + 4 + 16 + 64) / 64);
}

// A whole 16 x 16 texture whose levels are all `fill`, as another tool might have written it.
std::string OldWal(char fill) {
  std::string bytes(32, '\0');
  // Width, height and the offsets of the four levels: 100, then 100 + 256 = 356, 356 + 64 = 420
  // and 420 + 16 = 436.
  for (const std::uint32_t word : {16u, 16u, 100u, 356u, 420u, 436u}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(word >> (8 * i)));
  }
  // An empty next-frame field of 32 bytes and three zero surface words bring the header to 100
  // bytes.
  bytes.append(32 + 12, '\0');
  bytes.append(340, fill);
  return bytes;
}

TEST(EndToEnd, NeverTouchesATextureItMayNotReplace) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  dir.MakeFolder("in");
  // kept and locked get an old texture below and fresh does not, so only the first two can lead to
  // a question.
  for (const char* name : {"in/kept.png", "in/locked.png", "in/fresh.png"}) {
    ASSERT_TRUE(
        SaveImage(dir.File(name), ImageFormat::kPng, MakePicture(16, 16, [](int, int) { return 0xFF202020u; })));
  }
  dir.Write("in/kept.wal", OldWal('k'));
  dir.Write("in/locked.wal", OldWal('l'));
  dir.MakeReadOnly("in/locked.wal");

  // Without a keyboard every question is answered No.
  const auto asked = testing::RunBinary({"-PAL", "grey", "-F", "in"}, dir.path());
  EXPECT_NE(asked.output.find("\"in/kept.wal\" already exists, replace? [Yes/No/Always/Skip all]\n"
                              "\"in/locked.wal\" already exists, replace? [Yes/No/Always/Skip all]\n"),
            std::string::npos)
      << asked.output;
  EXPECT_EQ(dir.Read("in/kept.wal"), OldWal('k'));

  // Told to replace, the writable one is replaced and the read-only one refused whole.
  const auto replaced = testing::RunBinary({"-PAL", "grey", "-F", "in", "-R"}, dir.path());
  // The "Writing" line is printed before the attempt, so a refused file shows both lines.
  EXPECT_NE(replaced.output.find("Writing in/locked.wal...\nin/locked.png: unable to write!\n"), std::string::npos)
      << replaced.output;
  EXPECT_EQ(dir.Read("in/locked.wal"), OldWal('l'));
  EXPECT_NE(dir.Read("in/kept.wal"), OldWal('k'));
  EXPECT_EQ(WalFiles(dir.File("in")), (std::vector<std::string>{"fresh.wal", "kept.wal", "locked.wal"}));
  // Three pictures and three textures. The empty braces stand for the end iterator.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("in")), {}), 6)
      << "no temporary file is left behind";
}

// Turns the byte vectors of the helpers into strings that can be cut and written. The range
// constructor keeps zero bytes, where a C string would stop at the first.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// pak0.pak and pics/colormap.pcx give the very palette that their last 768
// bytes give as an .act file: the same textures and the same table file.
TEST(EndToEnd, ReadsTheGamesPaletteFromItsPictureAndItsArchive) {
  const ImageLibrary library;
  const TempDir dir;
  std::vector<std::uint8_t> act;
  for (int i = 0; i < 256; ++i) {
    // The channels differ from each other, so swapped channels would change the result: entry 100
    // is (100, 155, 44), as 300 % 256 is 44.
    for (const int channel : {i, 255 - i, i * 3 % 256}) act.push_back(static_cast<std::uint8_t>(channel));
  }
  const std::string pcx = Text(MakePalettePcx(act));
  dir.Write("colormap.pcx", pcx);
  dir.Write("q2.act", pcx.substr(pcx.size() - 768));  // what `tail -c 768` gives
  // The archive starts with another picture that has a different palette, so the right one must be
  // found by name and not by position.
  dir.Write("pak0.pak", Text(MakePak({{"pics/other.pcx", MakePalettePcx(std::vector<std::uint8_t>(768, 7))},
                                      {"pics/colormap.pcx", MakePalettePcx(act)}})));
  dir.MakeFolder("textures");
  ASSERT_TRUE(SaveImage(dir.File("textures/a.png"), ImageFormat::kPng, MakePicture(16, 16, [](int x, int y) {
                          return 0xFF000000u | static_cast<std::uint32_t>(x * 16) << 16 |
                                 static_cast<std::uint32_t>(y * 16) << 8;
                        })));

  std::vector<std::string> tables, textures;
  for (const char* palette : {"q2.act", "colormap.pcx", "pak0.pak"}) {
    SCOPED_TRACE(palette);
    // Each palette gets its own table file, so every run builds its table instead of loading the
    // one from the run before.
    const std::string table = std::string(palette) + ".dat";
    const auto run = testing::RunBinary({"-PAL", palette, "-F", "textures", "-LU", table, "-R"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    tables.push_back(dir.Read(table));
    textures.push_back(dir.Read("textures/a.wal"));
  }
  ASSERT_EQ(tables[0].size(), 16777216u);
  // The results of q2.act, at index 0, are the reference for the other two.
  EXPECT_TRUE(tables[1] == tables[0]);
  EXPECT_TRUE(tables[2] == tables[0]);
  EXPECT_EQ(textures[1], textures[0]);
  EXPECT_EQ(textures[2], textures[0]);
}

TEST(EndToEnd, SaysWhyAGameFileGivesNoPalette) {
  const TempDir dir;
  const std::string pcx = Text(MakePalettePcx(std::vector<std::uint8_t>(768, 9)));
  std::string outside = Text(MakePak({{"pics/colormap.pcx", MakePalettePcx(std::vector<std::uint8_t>(768, 9))}}));
  // Only the lowest byte of the little-endian offset changes, so the directory moves by at most
  // 255 bytes: a near miss, not an absurd value.
  outside[4] = '\xFF';  // the directory's offset
  // Byte 65 of a PCX header is the number of colour planes. Three planes mean the picture stores
  // colours and not palette indices. The 768 palette bytes stay at the end, so the header has to
  // be consulted.
  dir.Write("truecolour.pcx", pcx.substr(0, 65) + '\x03' + pcx.substr(66));
  dir.Write("other.pak", Text(MakePak({{"pics/colormap.png", {}}})));
  dir.Write("outside.pak", outside);
  dir.Write("text.pak", "not an archive");
  const struct {
    const char* palette;
    const char* line;
  } cases[] = {
      {"truecolour.pcx", "Specified palette is a .PCX file without a 256-colour palette\n"},
      {"other.pak", "Specified .PAK archive holds no pics/colormap.pcx\n"},
      {"outside.pak", "Specified .PAK archive's directory points outside the file\n"},
      {"text.pak", "Specified palette is not a .PAK archive\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.palette);
    const auto run = testing::RunBinary({"-PAL", c.palette}, dir.path());
    EXPECT_EQ(run.status, 4);
    // The reason must be the last thing printed, which also shows that the run stops there.
    EXPECT_TRUE(run.output.ends_with(c.line)) << run.output;
  }
}

// In the game index 255 is a hole whatever its colour: here it is the very
// colour of the picture, which still takes another index wherever it is opaque.
TEST(EndToEnd, WritesIndex255OnlyForTransparentPixels) {
  const ImageLibrary library;
  const TempDir dir;
  std::string palette;
  // Only 255 greys are written, which leaves entry 255 for the brick colour below.
  for (int i = 0; i < 255; ++i) palette.append(3, static_cast<char>(i));
  palette += "\x9F\x5B\x53";  // 159, 91, 83
  dir.Write("brick.act", palette);
  dir.MakeFolder("textures");
  // Opaque (159, 91, 83) and (160, 90, 84) on the left, transparent on the right.
  ASSERT_TRUE(SaveImage(dir.File("textures/brick.png"), ImageFormat::kPng, MakePicture(16, 16, [](int x, int y) {
                          if (x >= 8) return 0x00000000u;
                          // A checkerboard of the exact colour of entry 255 and one that is a
                          // single step away in each channel. Both have index 255 as their nearest
                          // entry, so it must be left out of the search for opaque pixels.
                          return (x + y) % 2 == 0 ? 0xFF9F5B53u : 0xFFA05A54u;
                        })));
  // The same picture is converted without a table and with two kinds of table, as each is a
  // separate way to reach an index. -R lets the later rounds replace the texture of the first.
  for (const std::vector<std::string>& table :
       {std::vector<std::string>{}, {"-LU", "brick24"}, {"-LU", "brick16", "-S16"}}) {
    std::vector<std::string> arguments = {"-PAL", "brick", "-F", "textures", "-SA", "128", "-R"};
    arguments.insert(arguments.end(), table.begin(), table.end());
    SCOPED_TRACE(table.empty() ? "no table" : table[1]);
    const auto run = testing::RunBinary(arguments, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string wal = dir.Read("textures/brick.wal");
    ASSERT_EQ(wal.size(), 440u);
    for (std::size_t i = 0; i < 256; ++i) {
      // i % 16 is the pixel's column. Byte 40 is row 2, column 8, the first transparent one in its
      // row.
      const bool transparent = i % 16 >= 8;
      ASSERT_EQ(static_cast<unsigned char>(wal[100 + i]) == 255, transparent) << "level 0 byte " << i;
    }
  }
}

// Every pixel of a cell counts in the smaller levels: here only the last row and
// column of each 8 x 8 cell are lit.
TEST(EndToEnd, AveragesWholeCellsInTheSmallerLevels) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  dir.MakeFolder("textures");
  ASSERT_TRUE(SaveImage(dir.File("textures/grid.png"), ImageFormat::kPng, MakePicture(16, 16, [](int x, int y) {
                          return x % 8 == 7 || y % 8 == 7 ? 0xFFC8C8C8u : 0xFF000000u;
                        })));
  const auto run = testing::RunBinary({"-PAL", "grey", "-F", "textures"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string wal = dir.Read("textures/grid.wal");
  // The smaller levels start at 356, 420 and 436. Sampling one corner pixel of each cell would
  // give 0 throughout, so the non-zero values below need real averages, rounded down: 200 * 15 /
  // 64 = 46.875 becomes 46.
  ASSERT_EQ(wal.size(), 440u);
  // Level 2's first row: 4 x 4 cells of 0, then 4 of 16 lit, then again.
  EXPECT_EQ(wal.substr(420, 4), std::string({0, 200 * 4 / 16, 0, 200 * 4 / 16}));
  // Level 3: 15 of each cell's 64 pixels lit.
  EXPECT_EQ(wal.substr(436, 4), std::string(4, static_cast<char>(200 * 15 / 64)));
}

// A map whose textures are not all TGA: each takes its picture in another
// format, looked up by name as the folder listing matches names.
TEST(EndToEnd, ConvertsAMapsTexturesInOtherFormats) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  dir.MakeFolder("textures/e1u1");
  const auto grey = [](std::uint32_t level) {
    return MakePicture(16, 16, [level](int, int) { return 0xFF000000u | level << 16 | level << 8 | level; });
  };
  ASSERT_TRUE(SaveImage(dir.File("textures/e1u1/floor.png"), ImageFormat::kPng, grey(10)));
  ASSERT_TRUE(SaveImage(dir.File("textures/e1u1/wall.bmp"), ImageFormat::kBitmap, grey(30)));
  // wall exists in two formats with different greys, so the stored index tells which file was
  // read: 128 for the PNG, 30 for the bitmap.
  ASSERT_TRUE(SaveImage(dir.File("textures/e1u1/wall.png"), ImageFormat::kPng, grey(128)));
  ASSERT_TRUE(SaveImage(dir.File("textures/e1u1/crate.bmp"), ImageFormat::kBitmap, grey(40)));
  std::vector<std::uint8_t> texInfo;
  // The map spells Crate with a capital while the file is crate.bmp, so the outcome depends on how
  // the system matches names.
  for (const char* name : {"e1u1/floor", "e1u1/wall", "e1u1/Crate", "e1u1/missing"}) {
    const auto record = testing::TexInfoRecord(name);
    texInfo.insert(texInfo.end(), record.begin(), record.end());
  }
  dir.MakeFolder("maps");
  dir.Write("maps/demo.bsp", testing::BspWithTexInfo(texInfo));

  const auto run = testing::RunBinary({"-PAL", "grey", "-F", "textures", "-S", "maps/demo.bsp"}, dir.path());
  EXPECT_EQ(run.status, 0);
#if defined(_WIN32)
  // Where case does not matter the bitmap is found, and the texture takes the map's spelling.
  const char* crate = "Writing textures/e1u1/Crate.wal...\n";
#else
  // Where case matters no picture matches, and the message names the .tga file.
  const char* crate = "textures/e1u1/Crate.tga: unable to read!\n";
#endif
  EXPECT_NE(run.output.find(std::string("Writing textures/e1u1/floor.wal...\n"
                                        "Writing textures/e1u1/wall.wal...\n") +
                            crate + "textures/e1u1/missing.tga: unable to read!\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(static_cast<unsigned char>(dir.Read("textures/e1u1/floor.wal").at(100)), 10u);
  // The PNG comes before the bitmap.
  EXPECT_EQ(static_cast<unsigned char>(dir.Read("textures/e1u1/wall.wal").at(100)), 128u);
}

// The surface words of a texture file's header: flags, contents, value.
std::vector<std::uint32_t> Surface(const std::string& wal) {
  // The three words follow the next-frame field, which ends at 56 + 32 = 88, and are the last of
  // the header.
  return {WordAt(wal, 88), WordAt(wal, 92), WordAt(wal, 96)};
}

TEST(EndToEnd, TakesSurfaceValuesFromSidecarsAndKeepsThoseOfTheTexturesItReplaces) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  dir.MakeFolder("textures/e1u1");
  for (const char* name : {"lava", "bad", "kept", "plain", "upper"}) {
    ASSERT_TRUE(SaveImage(dir.File("textures/e1u1/" + std::string(name) + ".png"), ImageFormat::kPng,
                          MakePicture(16, 16, [](int, int) { return 0xFF202020u; })));
  }
  // This sidecar has a comment line, flag names in mixed case, a contents name and a "width" key.
  // None of these may raise a message.
  dir.Write("textures/e1u1/lava.wal_json",
            "// glows, warps and hurts\n"
            "{ \"flags\": [\"LIGHT\", \"warp\"], \"contents\": \"LAVA\", \"value\": 300,\n"
            "  \"animation\": \"e1u1/lava2\", \"width\": 16 }\n");
  dir.Write("textures/e1u1/bad.wal_json", R"({"value": "high"})");
  // An old texture that is not even a valid one. It must survive unchanged although -R is given,
  // because its sidecar is rejected.
  dir.Write("textures/e1u1/bad.wal", "old bad");
  dir.Write("textures/e1u1/kept.wal_json", R"({"flags": 1, "value": 200})");
  // The sidecar's extension is matched as the system matches names.
  dir.Write("textures/e1u1/upper.WAL_JSON", "not JSON");

  const auto first = testing::RunBinary({"-PAL", "grey", "-F", "textures/e1u1", "-R"}, dir.path());
  EXPECT_EQ(first.status, 0) << "a bad sidecar does not change the exit status";
  // The rejected sidecar stops only its own texture; the next ones are still converted, in name
  // order.
  EXPECT_NE(first.output.find("textures/e1u1/bad.wal_json: \"value\" must be a whole number!\n"
                              "Writing textures/e1u1/kept.wal...\n"
                              "Writing textures/e1u1/lava.wal...\n"
                              "Next frame: e1u1/lava2\n"
                              "Writing textures/e1u1/plain.wal...\n"),
            std::string::npos)
      << first.output;
  EXPECT_TRUE(std::regex_search(first.output, std::regex("\nConverted 5 file\\(s\\) in [0-9]+s\n$"))) << first.output;
  EXPECT_EQ(dir.Read("textures/e1u1/bad.wal"), "old bad");
  const std::string lava = dir.Read("textures/e1u1/lava.wal");
  // Flags 0x9 join the two names, 0x1 for LIGHT and 0x8 for warp. The value 300 does not fit in
  // one byte, so it also checks that the whole word is written.
  EXPECT_EQ(Surface(lava), (std::vector<std::uint32_t>{0x9, 0x8, 300}));
  EXPECT_EQ(Field(lava, 56), "e1u1/lava2");
  EXPECT_EQ(Surface(dir.Read("textures/e1u1/kept.wal")), (std::vector<std::uint32_t>{0x1, 0, 200}));
  // With neither a sidecar nor an old texture, all three words are zero.
  EXPECT_EQ(Surface(dir.Read("textures/e1u1/plain.wal")), (std::vector<std::uint32_t>{0, 0, 0}));
#if defined(_WIN32)
  // The n could begin null, so the text stops being JSON at its second character.
  EXPECT_NE(first.output.find("textures/e1u1/upper.wal_json: not valid JSON at line 1, column 2!\n"), std::string::npos)
      << first.output;
#else
  EXPECT_NE(first.output.find("Writing textures/e1u1/upper.wal...\n"), std::string::npos) << first.output;
#endif

  // Converted again without their sidecars, the textures keep what was set,
  // the next frame included; a sidecar's value still wins over the old file's.
  std::filesystem::remove(dir.File("textures/e1u1/kept.wal_json"));
  // Only the value is given now. Flags, contents and the next frame must come from the old
  // lava.wal, while 50 replaces its 300.
  dir.Write("textures/e1u1/lava.wal_json", R"({"value": 50})");
  const auto again = testing::RunBinary({"-PAL", "grey", "-F", "textures/e1u1", "-R"}, dir.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(Surface(dir.Read("textures/e1u1/kept.wal")), (std::vector<std::uint32_t>{0x1, 0, 200}));
  const std::string lavaAgain = dir.Read("textures/e1u1/lava.wal");
  EXPECT_EQ(Surface(lavaAgain), (std::vector<std::uint32_t>{0x9, 0x8, 50}));
  EXPECT_NE(again.output.find("Writing textures/e1u1/lava.wal...\nNext frame: e1u1/lava2\n"), std::string::npos)
      << again.output;
  EXPECT_EQ(Field(lavaAgain, 56), "e1u1/lava2");

  // A sidecar's "" clears it.
  dir.Write("textures/e1u1/lava.wal_json", R"({"animation": ""})");
  // The texture being replaced still names e1u1/lava2, so the converter has to tell a key that is
  // present from one that is left out.
  const auto cleared = testing::RunBinary({"-PAL", "grey", "-F", "textures/e1u1", "-R"}, dir.path());
  EXPECT_EQ(cleared.status, 0);
  EXPECT_EQ(Field(dir.Read("textures/e1u1/lava.wal"), 56), "");
}

}  // namespace
}  // namespace morvex
