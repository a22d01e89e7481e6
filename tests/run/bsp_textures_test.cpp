#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/run_options.h"
#include "files/map_file.h"
#include "run/bsp_textures.h"
#include "support/bsp_writer.h"
#include "support/memory_file_system.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::BspWithTexInfo;
using testing::MemoryFileSystem;
using testing::TestConsole;
using testing::TexInfoRecord;

// Joins the records end to end without padding, so the lump is 76 bytes per name and a test can
// cut it at a chosen byte.
std::vector<std::uint8_t> Records(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> lump;
  for (const std::string& name : names) {
    const auto record = TexInfoRecord(name);
    lump.insert(lump.end(), record.begin(), record.end());
  }
  return lump;
}

struct MapRun {
  MemoryFileSystem files;
  TestConsole console;
  RunOptions options;
  SourceList list;

  // The sub-folder switch starts set, so that a test can tell FromBsp being added from the whole
  // word being overwritten. The path has to be set before AddFile, which stores the map under it.
  explicit MapRun(std::vector<std::uint8_t> texInfo) {
    options.bspPath = "maps/x.bsp";
    options.folderPath = "tex/";
    options.switches = SwitchSubFolders;
    files.AddFile(options.bspPath, BspWithTexInfo(std::move(texInfo)));
  }
  void Run() { AddBspTextures(console, files, options, list); }
};

TEST(AddBspTextures, ListsEachNameOnceInTheOrderItFirstOccurs) {
  const std::vector<std::string> names = {"e1u1/floor1_3", "e1u1/wall2",    "e1u1/+0btn",   "e1u1/sky1",
                                          "e1u1/trim1",    "e1u1/FLOOR1_3", "e1u1/comp3",   "e1u1/grate1",
                                          "e1u1/exit1",    "e1u1/ceil1",    "e1u1/support", "e1u1/water4"};
  const int order[40] = {4, 4, 0, 4, 9,  2, 0, 11, 9, 5,  5, 1, 4, 7, 3, 3, 8,  0,  6, 10,
                         1, 2, 7, 9, 11, 6, 8, 3,  5, 10, 0, 1, 2, 4, 6, 8, 10, 11, 7, 9};
  std::vector<std::string> records;
  for (int i : order) records.push_back(names[static_cast<std::size_t>(i)]);
  MapRun run(Records(records));
  for (const std::string& name : names) run.files.AddFile("tex/" + name + ".tga");
  run.Run();

  EXPECT_EQ(run.list,
            (SourceList{"tex/e1u1/trim1.tga", "tex/e1u1/floor1_3.tga", "tex/e1u1/ceil1.tga", "tex/e1u1/+0btn.tga",
                        "tex/e1u1/water4.tga", "tex/e1u1/FLOOR1_3.tga", "tex/e1u1/wall2.tga", "tex/e1u1/grate1.tga",
                        "tex/e1u1/sky1.tga", "tex/e1u1/exit1.tga", "tex/e1u1/comp3.tga", "tex/e1u1/support.tga"}));
  EXPECT_EQ(run.options.switches, SwitchSubFolders | FromBsp);
  EXPECT_EQ(run.console.text, "Loading \"maps/x.bsp\"...\n");
}

// A map made for pictures of other formats: a texture without a .tga takes the
// first picture beside it in the formats' order.
TEST(AddBspTextures, TakesAPictureOfAnotherFormatWhereTheTgaIsMissing) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // below tex/e1u1/
    std::string listed;                // empty: none
  } cases[] = {
      {"only a .tga", {"a.tga"}, "tex/e1u1/a.tga"},
      {"a .tga before all others", {"a.tga", "a.png", "a.jpg"}, "tex/e1u1/a.tga"},
      {"a .png", {"a.png"}, "tex/e1u1/a.png"},
      {"a .png before a .jpg", {"a.jpg", "a.png"}, "tex/e1u1/a.png"},
      {"a .jpg before a .jpeg", {"a.jpeg", "a.jpg"}, "tex/e1u1/a.jpg"},
      {"a .jpeg before a .bmp", {"a.bmp", "a.jpeg"}, "tex/e1u1/a.jpeg"},
      {"a .bmp before a .pcx", {"a.pcx", "a.bmp", "a.gif"}, "tex/e1u1/a.bmp"},
      {"a .pcx before a .gif", {"a.gif", "a.pcx"}, "tex/e1u1/a.pcx"},
      {"a .gif", {"a.gif"}, "tex/e1u1/a.gif"},
      {"another name's picture only", {"ab.png", "b.png"}, ""},
      {"nothing", {}, ""},
      {"a folder named as a picture", {"a.png/x"}, ""},
      {"a .wal only", {"a.wal"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapRun run(Records({"e1u1/a", "e1u1/a"}));
    for (const std::string& name : c.present) run.files.AddFile("tex/e1u1/" + name);
    run.Run();
    EXPECT_EQ(run.list, c.listed.empty() ? SourceList{} : SourceList{c.listed});
  }
}

// A texture with no picture is named once, with the extensions looked for, and
// not listed: the conversion would find no file to read.
TEST(AddBspTextures, NamesATextureWithoutAPictureOnceAndListsItNot) {
  MapRun run(Records({"e1u1/nothere", "e1u1/a", "e1u1/nothere", "e2u1/x", "e1u1/\x1b[2J"}));
  run.files.AddFile("tex/e1u1/a.tga");
  run.Run();
  EXPECT_EQ(run.list, SourceList{"tex/e1u1/a.tga"});
  const std::string tried = ": no image found (tried .tga, .png, .jpg, .jpeg, .bmp, .pcx and .gif, in any letter case)";
  EXPECT_EQ(run.console.Lines(), (std::vector<std::string>{"Loading \"maps/x.bsp\"...", "tex/e1u1/nothere" + tried,
                                                           "tex/e2u1/x" + tried, "tex/e1u1/\\x1b[2J" + tried}));
  EXPECT_NE(run.options.switches & FromBsp, 0u);
}

// Maps name textures in another letter case than their files, as the game
// finds them in any: where no picture has the exact name, one whose folders and
// name differ in case alone is taken, spelled as the folder spells it, and
// listed once for all its spellings. The file system tells case apart here.
TEST(AddBspTextures, FindsAPictureInAnyLetterCaseWhereNoneHasTheExactName) {
  MapRun run(Records({"e1u1/GGRATE9_2", "e1u1/ggrate9_2", "e1u1/comp5_1", "E1U1/Wall", "e1u1/Floor", "e1u1/FLOOR",
                      "e1u1/x", "e1u1/twice", "e1u1/TWICE"}));
  for (const char* name : {"ggrate9_2.tga", "comp5_1.JPG", "wall.tga", "Floor.tga", "floor.tga", "X.PNG", "x.jpg",
                           "twice.tga", "TWICE.tga"}) {
    run.files.AddFile(std::string("tex/e1u1/") + name);
  }
  run.files.AddFile("tex/E1U1.tga");  // a file, no folder: not taken for the folder E1U1
  run.Run();
  EXPECT_EQ(run.list, (SourceList{"tex/e1u1/ggrate9_2.tga", "tex/e1u1/comp5_1.JPG", "tex/e1u1/wall.tga",
                                  // The exact name first; otherwise the first in byte order.
                                  "tex/e1u1/Floor.tga", "tex/e1u1/x.jpg", "tex/e1u1/twice.tga",
                                  // Two files that only a case-blind system would take for one.
                                  "tex/e1u1/TWICE.tga"}));
  EXPECT_EQ(run.console.Lines(), std::vector<std::string>{"Loading \"maps/x.bsp\"..."});
}

// Where the file system matches names without regard to case, the list is the
// same, and an entry already listed in another spelling is not listed again.
TEST(AddBspTextures, ListsTheSamePicturesWhereCaseDoesNotCount) {
  MapRun run(Records({"e1u1/ggrate9_2", "e1u1/wall", "e1u1/GGRATE9_2", "E1U1/Wall", "e1u1/ggrate9_2"}));
  run.files.namesWithoutCase = true;
  run.files.AddFile("tex/e1u1/ggrate9_2.tga");
  run.files.AddFile("tex/e1u1/wall.tga");
  run.list = {"tex/E1U1/WALL.tga"};
  run.Run();
  EXPECT_EQ(run.list, (SourceList{"tex/E1U1/WALL.tga", "tex/e1u1/ggrate9_2.tga"}));
}

TEST(AddBspTextures, TrimsTheNameField) {
  struct Case {
    const char* name;
    std::string field;
    std::string path;
  } cases[] = {
      {"32 bytes without a zero", std::string(32, 'a'), "tex/" + std::string(31, 'a') + ".tga"},
      {"the 32nd byte only beyond spaces", "e1u1/wall" + std::string(22, ' ') + "X", "tex/e1u1/wall.tga"},
      {"all zero", "", "tex/.tga"},
      {"spaces around", "  e1u1/a b  ", "tex/e1u1/a b.tga"},
      {"bytes after the first zero", std::string("e1u1/wall\0junk", 14), "tex/e1u1/wall.tga"},
      {"only spaces", "     ", "tex/.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapRun run(Records({c.field}));
    run.files.AddFile(c.path);
    run.Run();
    EXPECT_EQ(run.list, SourceList{c.path});
  }
}

TEST(AddBspTextures, ReadsOnlyWholeRecords) {
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t entries;
  } cases[] = {{"no lump", 0, 0}, {"one byte", 1, 0}, {"a record short of one byte", 3 * 76 - 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The partial last record holds its whole name field all the same.
    std::vector<std::uint8_t> lump = Records({"a", "b", "c"});
    lump.resize(c.length);
    MapRun run(lump);
    for (const char* name : {"tex/a.tga", "tex/b.tga", "tex/c.tga"}) run.files.AddFile(name);
    run.Run();
    EXPECT_EQ(run.list.size(), c.entries);
    EXPECT_NE(run.options.switches & FromBsp, 0u);
  }
}

TEST(AddBspTextures, PassesOverNamesThatLeaveTheFolder) {
  MapRun run(Records({"../etc/x", "e1u1/ok", "a/../../b", "/abs", " /abs2", "\\abs", "c:wall", "a\\..\\b", "..",
                      "e1u1/..x", "e1u1/...", "e1u1/+0ok-1"}));
  for (const char* name : {"ok", "..x", "...", "+0ok-1"}) run.files.AddFile(std::string("tex/e1u1/") + name + ".tga");
  run.Run();

  EXPECT_EQ(run.list, (SourceList{"tex/e1u1/ok.tga", "tex/e1u1/..x.tga", "tex/e1u1/....tga", "tex/e1u1/+0ok-1.tga"}));
  EXPECT_EQ(
      run.console.Lines(),
      (std::vector<std::string>{"Loading \"maps/x.bsp\"...", "Skipping unsafe texture name \"../etc/x\"",
                                "Skipping unsafe texture name \"a/../../b\"", "Skipping unsafe texture name \"/abs\"",
                                "Skipping unsafe texture name \"/abs2\"", "Skipping unsafe texture name \"\\abs\"",
                                "Skipping unsafe texture name \"c:wall\"", "Skipping unsafe texture name \"a\\..\\b\"",
                                "Skipping unsafe texture name \"..\""}));
  EXPECT_NE(run.options.switches & FromBsp, 0u);
}

TEST(AddBspTextures, ShowsControlBytesOfANameEscaped) {
  // Printed raw, a terminal would obey these bytes, clearing the screen and setting its title.
  // Each one must come out as a backslash, an x and two hex digits.
  MapRun run(Records({"../\x1b[2J\x1b]0;x\x07"}));
  run.Run();
  EXPECT_EQ(run.console.Lines().back(), "Skipping unsafe texture name \"../\\x1b[2J\\x1b]0;x\\x07\"");
}

TEST(AddBspTextures, ReportsAMapThatFailsToLoad) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool present;
    const char* line;
  } cases[] = {
      {"missing", {}, false, "Couldn't load x.bsp (error -3)"},
      {"wrong magic", {'I', 'B', 'S', 'X'}, true, "Couldn't load x.bsp (error -11)"},
      {"bad directory", testing::BspHeader({{{-1, 4}}}), true, "Couldn't load x.bsp (error -13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    if (c.present) files.AddFile("x.bsp", c.bytes);
    TestConsole console;
    RunOptions options;
    options.bspPath = "x.bsp";
    options.folderPath = std::string("./");  // not a literal: GCC 12 warns falsely on that
    SourceList list;

    // A failed load prints its error code after the loading line and leaves both the list and the
    // FromBsp bit untouched.
    AddBspTextures(console, files, options, list);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"Loading \"x.bsp\"...", c.line}));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(options.switches & FromBsp, 0u);
  }
}

}  // namespace
}  // namespace morvex
