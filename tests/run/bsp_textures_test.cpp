/*
 * Runs AddBspTextures over small maps built in memory and compares the source list, console lines
 * and switch word it leaves. Records turns names into a lump, MapRun wraps the lump into a map
 * file, and Run hands its own console, file system, options and list to the function. Results are
 * read back from those same members, so pictures or list entries that a case needs must be in
 * place before Run. A map that fails to load is tested without MapRun, which can only hold a
 * well-formed one.
 */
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
  // Forty records draw on twelve names. Their first occurrences run 4, 0, 9, 2, 11, 5, 1, 7, 3, 8,
  // 6, 10, which is the order of the expected list. Names 0 and 5 differ only in case and both
  // stay, because this file system tells case apart.
  const int order[40] = {4, 4, 0, 4, 9,  2, 0, 11, 9, 5,  5, 1, 4, 7, 3, 3, 8,  0,  6, 10,
                         1, 2, 7, 9, 11, 6, 8, 3,  5, 10, 0, 1, 2, 4, 6, 8, 10, 11, 7, 9};
  std::vector<std::string> records;
  for (int i : order) records.push_back(names[static_cast<std::size_t>(i)]);
  MapRun run(Records(records));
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
    std::string listed;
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
      {"another name's picture only", {"ab.png", "b.png"}, "tex/e1u1/a.tga"},
      {"nothing", {}, "tex/e1u1/a.tga"},
      {"a folder named as a picture", {"a.png/x"}, "tex/e1u1/a.tga"},
      {"a .wal only", {"a.wal"}, "tex/e1u1/a.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two records of one name show that choosing a picture still yields a single entry. Where no
    // usable picture exists, the .tga path is listed although there is no such file.
    MapRun run(Records({"e1u1/a", "e1u1/a"}));
    for (const std::string& name : c.present) run.files.AddFile("tex/e1u1/" + name);
    run.Run();
    EXPECT_EQ(run.list, SourceList{c.listed});
  }
}

TEST(AddBspTextures, ListsOneSpellingOfANameWhereCaseDoesNotCount) {
  MapRun run(Records({"e1u1/ggrate9_2", "e1u1/wall", "e1u1/GGRATE9_2", "E1U1/Wall", "e1u1/ggrate9_2"}));
  run.files.namesWithoutCase = true;
  // An entry already in the list counts as a spelling of its name and keeps both wall records out.
  // Of the three ggrate9_2 records the first spelling stands for the others.
  run.list = {"tex/E1U1/WALL.tga"};
  run.Run();
  EXPECT_EQ(run.list, (SourceList{"tex/E1U1/WALL.tga", "tex/e1u1/ggrate9_2.tga"}));
}

// The name field has 32 bytes, but the last is not part of the name: 32 letters give 31. The text
// ends at the first zero byte and then loses the spaces at both ends, so nine characters, 22
// spaces and an X leave e1u1/wall. An empty name is still listed, as tex/.tga.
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
    // 3 * 76 - 1 = 227 bytes hold two whole records and 75 bytes of a third, which must not be
    // listed.
    lump.resize(c.length);
    MapRun run(lump);
    run.Run();
    EXPECT_EQ(run.list.size(), c.entries);
    // A map without a single whole record has still been loaded, so the switch is set here too.
    EXPECT_NE(run.options.switches & FromBsp, 0u);
  }
}

// A refused name costs one console line and the rest of the map goes on. Two dots count only as a
// whole path part, which is why ..x and ... pass, the latter becoming e1u1/....tga. The message
// shows /abs2 without its leading space: trimming comes before the check, or the space would hide
// the slash.
TEST(AddBspTextures, PassesOverNamesThatLeaveTheFolder) {
  MapRun run(Records({"../etc/x", "e1u1/ok", "a/../../b", "/abs", " /abs2", "\\abs", "c:wall", "a\\..\\b", "..",
                      "e1u1/..x", "e1u1/...", "e1u1/+0ok-1"}));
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
