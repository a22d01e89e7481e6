// Whole runs on the real disk with inputs that are out to break them: special
// files where a file is expected, maps whose directory lies, and paths with
// spaces and bytes beyond ASCII.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <climits>
#include <string>
#include <vector>

#include "cmdline/command_line_parser.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "files/image_extension.h"
#include "files/image_search.h"
#include "platform/native_file_system.h"
#include "support/bsp_writer.h"
#include "support/image_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::BinaryRun;
using testing::BspDirectory;
using testing::BspEntry;
using testing::BspHeader;
using testing::RunBinary;
using testing::TempDir;
using testing::TestConsole;

// Goes by the iterators, not as a C string, so the zero bytes in a map header survive into the
// file.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a run that
// opened the palette before checking its kind would hang instead of failing. On Windows no pipe is
// made, and the first round checks a missing palette with the same message.
TEST(HostileInput, RefusesAPaletteThatIsAFifoOrAFolderWithoutBlocking) {
  TempDir dir;
#if !defined(_WIN32)
  ASSERT_EQ(::mkfifo((dir / "pipe.act").c_str(), 0644), 0);
#endif
  dir.MakeFolder("folder.act");
  for (const char* palette : {"pipe", "folder.act"}) {
    SCOPED_TRACE(palette);
    const BinaryRun run = RunBinary({"-PAL", palette}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with("Palette file not found or unspecified\n")) << run.output;
  }
}

#if !defined(_WIN32)
// The palette is valid and the folder empty, so the run gets past building the table and reaches
// the write. The refusal there does not stop it: it goes on to look for images and ends with
// status 5 for finding none.
TEST(HostileInput, BuildsButNeverWritesATableOverAFifo) {
  TempDir dir;
  dir.Write("q2.act", std::string(768, '\x10'));
  dir.MakeFolder("empty");
  ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0644), 0);
  const BinaryRun run = RunBinary({"-PAL", "q2", "-LU", "pipe", "-S16", "-F", "empty"}, dir.path());
  EXPECT_TRUE(
      run.output.ends_with("Initializing conversion table...\nWriting conversion table...\n"
                           "Conversion table not written: not a file\nNo image found\n"))
      << run.output;
  EXPECT_EQ(run.status, 5);
  struct stat st {};
  // The entry itself is examined, without following a link, so a table that had replaced the pipe
  // with a regular file would show up here.
  ASSERT_EQ(::lstat((dir / "pipe.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif

// Each entry is an offset and a length whose values only make sense if checked before they are
// added as 32-bit numbers: 160 + 2147483647 overflows, and so does 2147483647 + 76. The pair -76
// and 76 adds up to 0, so a check of the end alone would accept it. The load error is not fatal,
// and the run falls back to the folder.
TEST(HostileInput, TakesTheFolderWhenAMapDirectoryCannotDescribeItsFile) {
  TempDir dir;
  dir.Write("q2.act", std::string(768, '\x10'));
  dir.MakeFolder("empty");
  const struct {
    const char* name;
    BspEntry entry;
  } cases[] = {
      {"length 2 GiB", {160, INT_MAX}},
      {"length 0x80000000", {160, INT_MIN}},
      {"negative offset", {-76, 76}},
      {"offset and length past 2 GiB", {INT_MAX, 76}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BspDirectory directory;
    directory[5] = c.entry;
    // Overwrites the map of the round before, so each run sees only its own case.
    dir.Write("x.bsp", Text(BspHeader(directory)));
    const BinaryRun run = RunBinary({"-PAL", "q2", "-Source", "x.bsp", "-F", "empty"}, dir.path());
    EXPECT_EQ(run.status, 5);
    EXPECT_TRUE(run.output.ends_with("Loading \"x.bsp\"...\nCouldn't load x.bsp (error -13)\nNo image found\n"))
        << run.output;
  }
}

TEST(HostileInput, ReadsZerosForATextureLumpPastTheEndOfTheMap) {
  TempDir dir;
  dir.Write("q2.act", std::string(768, '\x10'));
  dir.MakeFolder("empty");
  BspDirectory directory;
  directory[5] = {4096, 76};  // a whole record, none of it in the file
  std::vector<std::uint8_t> map = BspHeader(directory);
  // The file ends at byte 200, far short of the record at 4096. The filler is not zero, so bytes
  // wrongly taken from inside the file would not pass for an empty name.
  map.resize(200, 'x');
  dir.Write("x.bsp", Text(map));

  // The record's name is all zeros: the map names one texture, the folder's ".tga", which is not there.
  const BinaryRun run = RunBinary({"-PAL", "q2", "-Source", "x.bsp", "-F", "empty"}, dir.path());
  EXPECT_EQ(run.status, 5) << run.output;
  // Unlike an entry with a negative or overflowing range, one that merely lies past the end is not
  // a load error.
  EXPECT_EQ(run.output.find("Couldn't load"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nempty/: no image found (tried .tga, .png, .jpg, .jpeg, .bmp, .pcx and .gif, in any "
                            "letter case)\nNo image found\n"),
            std::string::npos)
      << run.output;
}

TEST(HostileInput, ListsAFolderWithSpacesAndBytesBeyondAscii) {
  TempDir dir;
  const std::string folder = "my textures/\xC3\xA9";  // "é" in UTF-8
  dir.MakeFolder("my textures");
  dir.MakeFolder(folder);
  dir.MakeFolder(folder + "/sous dossier \xC3\xBC");
#if defined(_WIN32)
  // Names are UTF-16 here, so every name there is reaches the program as UTF-8.
  const std::string latin = "latin \xC3\xA9/\xC3\xA9t\xC3\xA9.bmp";
#else
  const std::string latin = "latin \xE9/\xE9t\xE9.bmp";  // not UTF-8: a byte is a byte
#endif
  // The folder has to exist before the image is written into it below.
  dir.MakeFolder(folder + "/" + latin.substr(0, latin.find('/')));
  // The literal is split because a hex escape takes every hex digit that follows, and the letters
  // "ade" are all hex digits.
  dir.Write(folder +
                "/fa\xC3\xA7"
                "ade 1.TGA",
            "x");
  // Has no image extension, so neither listing below may return it.
  dir.Write(folder + "/notes .txt", "x");
  dir.Write(folder + "/sous dossier \xC3\xBC/x y.png", "x");
  dir.Write(folder + "/" + latin, "x");

  ProgramState state;
  RegisterOptions(state);
  TestConsole console;
  // Spaces beside the separators and at the end are dropped, the one inside "my textures" is kept,
  // and a closing slash is added.
  ASSERT_EQ(ParseCommandLine(state, console, {"morvex", "-F", dir.path() + " my textures / \xC3\xA9 "}, false),
            ParseResult::kGoesOn);
  const std::string normalized = dir.path() + folder + "/";
  ASSERT_EQ(state.runOptions.folderPath, normalized);

  NativeFileSystem files;
  SourceList list;
  ListFolderImages(files, state.runOptions.folderPath, kImageExtensionFilter, list);
  EXPECT_EQ(list, SourceList{normalized + "fa\xC3\xA7"
                                          "ade 1.TGA"});

  // The list still holds the image found above, which must come out once, not twice. The extra
  // parentheses keep the commas in the braces from splitting the macro's arguments.
  FindImagesInSubFolders(console, files, state.runOptions.folderPath, kImageExtensionFilter, list);
  EXPECT_EQ(list, (SourceList{normalized + "fa\xC3\xA7"
                                           "ade 1.TGA",
                              normalized + latin, normalized + "sous dossier \xC3\xBC/x y.png"}));

  // The same folder named relative to where the program runs.
  dir.Write("q2.act", std::string(768, '\x10'));
  for (const char* subFolders : {"-NC", "-SF"}) {
    SCOPED_TRACE(subFolders);
    const BinaryRun run = RunBinary({"-PAL", "q2", "-F", folder, subFolders}, dir.path());
    // The files hold a single letter and cannot be decoded, so this checks that the folder's
    // images are found, not that they are converted.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("No image found"), std::string::npos) << run.output;
  }
}

TEST(HostileInput, ReportsImagesThatLieAboutTheirSizeOrEndEarlyAndGoesOn) {
  TempDir dir;
  dir.Write("q2.act", std::string(768, '\x10'));
  dir.MakeFolder("textures");
  // 35 bytes claiming an image of 65535 x 65535 on a screen of 2 x 2.
  dir.Write("textures/a.gif", std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                          "\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x4c\x01\x00\x3b",
                                          35));
  // Run-length coded 16 x 16 pictures whose data stops after one packet.
  dir.Write("textures/b.tga", std::string("\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00"
                                          "\x18\x00\x81\x00\x00\xff",
                                          22));
  std::string pcx(128, '\0');
  // The corners are inclusive, so 15 means 16 pixels a side; 3 planes of 16 bytes over 16 rows
  // call for 768 bytes, and the packet 0xCF 0x01 gives 15.
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 15, pcx[10] = 15, pcx[65] = 3, pcx[66] = 16;
  dir.Write("textures/c.pcx", pcx + "\xcf\x01");
  const auto shade = [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 16 + y); };
  // The one sound picture sorts between the damaged ones.
  ASSERT_TRUE(
      testing::SaveImage(dir / "textures/d.png", testing::ImageFormat::kPng, testing::MakePicture(16, 16, shade)));
  // A big-endian TIFF header whose camera make and long model a camera-raw
  // reader would parse (and overflow its name buffer on): no format of the run.
  std::string tiff(
      "MM\x00\x2a\x00\x00\x00\x08\x00\x02"
      "\x01\x0f\x00\x02\x00\x00\x00\x0b\x00\x00\x00\x26"
      "\x01\x10\x00\x02\x00\x00\x00\x3f\x00\x00\x00\x31"
      "\x00\x00\x00\x00",
      38);
  tiff.append("Hasselblad", 10).push_back('\0');
  tiff.append(63, 'H');
  // Holds the data to the offsets in the header: the make at 0x26 = 38 takes 11 bytes, the model
  // at 0x31 = 49 takes 63, and 49 + 63 = 112.
  ASSERT_EQ(tiff.size(), 112u);
  // The .tga name gets the file past the extension filter, so it is its content that must be
  // refused.
  dir.Write("textures/e.tga", tiff);

  const BinaryRun run = RunBinary({"-PAL", "q2", "-F", "textures"}, dir.path());
  // Unreadable images are reported but leave the status at 0.
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* line :
       {"textures/a.gif: unable to read!\n", "textures/b.tga: unable to read!\n", "textures/c.pcx: unable to read!\n",
        "Writing textures/d.wal...\n", "textures/e.tga: unable to read!\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
}

}  // namespace
}  // namespace morvex
