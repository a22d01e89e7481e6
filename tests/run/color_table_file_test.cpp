/*
 * Exercises PrepareColorLookup on an in-memory file system and a scripted console, covering when
 * it loads a table file, when it builds a table from the palette, and what it then stores, prints
 * and asks. A test puts files, key presses or faults into a Fixture, calls Prepare, and compares
 * the result code, the exact console text, the table left in the palette and the files left
 * behind. Those four are checked together because a failed write can still leave a usable table in
 * memory. The switch word is both input and output: Always and Skip all are recorded in it, where
 * later overwrite questions find them.
 */
#include "run/color_table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmdline/run_options.h"
#include "color/color_lookup.h"
#include "color/color_table_build.h"
#include "color/palette.h"
#include "color/sample_palettes.h"
#include "color/table_keys.h"
#include "files/overwrite_guard.h"
#include "support/memory_file_system.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using samples::BuiltTable;
using samples::KeyFactPalette;
using samples::LoadedPalette;
using testing::MemoryFileSystem;
using testing::TestConsole;

constexpr char kLoading[] = "Loading conversion table...\n";
constexpr char kInitializing[] = "Initializing conversion table...\n";
constexpr char kWriting[] = "Writing conversion table...\n";
constexpr char kBuilding[] = "Initializing conversion table...\nWriting conversion table...\n";
// Ends without a line break, because what follows differs: redirected output gets a line break
// after the answer, while a terminal has the question erased. Tests add the break themselves where
// they expect it.
constexpr char kQuestion[] = "\"q2.dat\" already exists, replace? [Yes/No/Always/Skip all]";

// Table bytes that no build gives: byte k is the low byte of k * 7 + 3.
std::vector<std::uint8_t> CountingBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The cast keeps the value modulo 256: k = 36 gives 255, and k = 37 gives 262, stored as 6.
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + 3);
  return bytes;
}

// One run's surroundings. Cases build a new one in each loop round, so no file, key press or
// switch carries over from the case before.
struct Fixture {
  explicit Fixture(bool terminal = false) : console(terminal) {}
  TestConsole console;
  MemoryFileSystem files;
  Palette palette = LoadedPalette(KeyFactPalette());
  // Handed to PrepareColorLookup by reference, so after Prepare it may hold a switch that an
  // answer added.
  std::uint32_t switches = 0;

  TableResult Prepare(std::string_view path = "q2.dat") {
    return PrepareColorLookup(console, files, palette, path, switches);
  }
};

TEST(PrepareColorLookup, BuildsAndWritesTheTableWhenNoFileExists) {
  for (const bool sixteenBit : {false, true}) {
    SCOPED_TRACE(sixteenBit ? "16-bit" : "24-bit");
    Fixture f;
    // SwitchSkip is set in both rounds to show that it concerns existing files only: with nothing
    // at the path the table is still written, and no question is asked.
    f.switches = sixteenBit ? SwitchSet16 | SwitchSkip : SwitchSkip;
    EXPECT_EQ(f.Prepare(), TableResult::kReady);
    EXPECT_EQ(f.console.text, kBuilding);
    EXPECT_EQ(f.console.keysRead, 0);
    const auto expected = BuiltTable(KeyFactPalette(), sixteenBit);
    EXPECT_TRUE(f.palette.table == expected);
    // An ASSERT, because the next check reads through this pointer.
    ASSERT_NE(f.files.Get("q2.dat"), nullptr);
    EXPECT_TRUE(std::ranges::equal(f.files.Get("q2.dat")->bytes, expected));
    // Comparing the whole list of paths also shows that no temporary file stays behind after a
    // good write.
    EXPECT_EQ(f.files.Paths(), std::vector<std::string>{"q2.dat"});
  }
}

TEST(PrepareColorLookup, WritesTheKeyFactsIntoTheFile) {
  Fixture f;
  ASSERT_EQ(f.Prepare(), TableResult::kReady);
  // The offset is 1 * 65536 + 2 * 256 + 3 = 66051, the 24-bit entry for red 1, green 2, blue 3.
  // The literal is kept apart from Key24, so a change to the key layout shows up here even if
  // builder and lookup change together.
  EXPECT_EQ(f.files.Get("q2.dat")->bytes[66051], 7);

  Fixture g;
  g.switches = SwitchSet16;
  ASSERT_EQ(g.Prepare(), TableResult::kReady);
  // Red 255, green 128, blue 0 finds the entry built for 255,120,0: colour 2.
  EXPECT_EQ(g.files.Get("q2.dat")->bytes[17664], 2);
  // Colour 1 is exactly 255,128,0, so an answer of 2 shows that the lookup goes through the 16-bit
  // table and does not search the palette.
  EXPECT_EQ(NearestColor(g.palette, 255, 128, 0), 2);
}

// The file's size decides the key width here, and SwitchSet16 matters only when a table is built.
// The four cases pair both sizes with both switch states; the index tells which kind of table
// answers, 1 for 24-bit keys and 2 for 16-bit keys.
TEST(PrepareColorLookup, LoadsATableFileByItsSizeWhateverSet16Says) {
  struct Case {
    bool sixteenBitFile;
    std::uint32_t switches;
    std::uint8_t index;  // NearestColor(255, 128, 0): colour 1 itself, or by its 16-bit key colour 2
  } cases[] = {{true, 0, 2}, {true, SwitchSet16, 2}, {false, SwitchSet16, 1}, {false, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sixteenBitFile ? "16-bit" : "24-bit") + " file, switches " + std::to_string(c.switches));
    Fixture f;
    f.switches = c.switches;
    const auto table = BuiltTable(KeyFactPalette(), c.sixteenBitFile);
    f.files.AddFile("q2.dat", std::vector<std::uint8_t>(table.begin(), table.end()));
    EXPECT_EQ(f.Prepare(), TableResult::kReady);
    // The loading line alone means that the table was accepted: a refused one would add the
    // mismatch line and the building line.
    EXPECT_EQ(f.console.text, kLoading);
    EXPECT_TRUE(f.palette.table == table);
    EXPECT_EQ(NearestColor(f.palette, 255, 128, 0), c.index);
    EXPECT_EQ(f.files.Get("q2.dat")->bytes.size(), table.size());
  }
}

// Guards against a check that is too strict. Palettes with repeated or evenly spaced colours can
// have several equally near entries, and the check has to accept the choice the builder makes
// among them, or every run would build the table again.
TEST(PrepareColorLookup, LoadsEveryTableBuiltForThePaletteWithoutRebuilding) {
  for (const auto& colors : {samples::RandomPalette(3), samples::GameLikePalette(), samples::GreyRamp(),
                             samples::CoarseLattice(), samples::ManyDuplicates(), samples::LoneLastColor()}) {
    for (const bool sixteenBit : {false, true}) {
      Fixture f;
      f.palette = LoadedPalette(colors);
      const auto table = BuiltTable(colors, sixteenBit);
      f.files.AddFile("q2.dat", std::vector<std::uint8_t>(table.begin(), table.end()));
      EXPECT_EQ(f.Prepare(), TableResult::kReady);
      EXPECT_EQ(f.console.text, kLoading);
    }
  }
}

// Unattended, the rebuilt table serves the run and the file is kept.
TEST(PrepareColorLookup, RebuildsATableMadeForAnotherPalette) {
  const auto otherTable = [](bool sixteenBit) {
    const auto table = BuiltTable(samples::GreyRamp(), sixteenBit);
    return std::vector<std::uint8_t>(table.begin(), table.end());
  };
  // Right everywhere but the entry for one of the palette's own colours.
  const auto oneWrongEntry = [](bool sixteenBit) {
    const auto table = BuiltTable(KeyFactPalette(), sixteenBit);
    std::vector<std::uint8_t> bytes(table.begin(), table.end());
    // The right entry here is colour 7 with either key width, as the lookup at the end of this
    // test confirms, so 0 is certain to be wrong.
    bytes[sixteenBit ? Key16(1, 2, 3) : Key24(1, 2, 3)] = 0;
    return bytes;
  };
  // Right for every palette colour and every colour of a coarse lattice; wrong
  // at one key between them.
  const auto wrongBetweenProbes = [] {
    const auto table = BuiltTable(KeyFactPalette(), false);
    std::vector<std::uint8_t> bytes(table.begin(), table.end());
    // Flipping the lowest bit gives a different index whatever the entry was, and one still within
    // a byte: 6 becomes 7 and 7 becomes 6.
    bytes[Key24(200, 3, 77)] ^= 1;
    return bytes;
  };
  // The table of a palette whose one colour differs by one step in one channel.
  const auto oneStepOff = [] {
    std::vector<std::uint32_t> colors = KeyFactPalette();
    colors[2] += 1;
    const auto table = BuiltTable(colors, false);
    return std::vector<std::uint8_t>(table.begin(), table.end());
  };
  // The switches set the size of the rebuilt table, independent of the file's. In the third case a
  // file of 65536 bytes is refused and a table of 16777216 entries takes its place in memory. The
  // all-zero files have a valid table size, so their content alone has to give them away.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::uint32_t switches;
  } cases[] = {
      {"24-bit table of another palette", otherTable(false), 0},
      {"16-bit table of another palette", otherTable(true), SwitchSet16},
      {"16-bit table of another palette, rebuilt with 24-bit keys", otherTable(true), 0},
      {"24-bit table wrong for one colour", oneWrongEntry(false), 0},
      {"16-bit table wrong for one colour", oneWrongEntry(true), SwitchSet16},
      {"24-bit table wrong at one key off every probe", wrongBetweenProbes(), 0},
      {"24-bit table of a palette one step off", oneStepOff(), 0},
      // What a power cut can leave on a file system without ordered data.
      {"24-bit table all zeros", std::vector<std::uint8_t>(std::size_t{1} << 24), 0},
      {"16-bit table all zeros", std::vector<std::uint8_t>(std::size_t{1} << 16), SwitchSet16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.switches = c.switches;
    f.files.AddFile("q2.dat", c.file);
    EXPECT_EQ(f.Prepare(), TableResult::kReady);
    // No key is pressed, so the question meets the end of the input, which counts as No. That is
    // why the writing line is absent and the file must still hold its old bytes below.
    EXPECT_EQ(f.console.text, std::string(kLoading) + "Conversion table does not match the palette\n" + kInitializing +
                                  kQuestion + "\n");
    EXPECT_TRUE(f.palette.table == BuiltTable(KeyFactPalette(), (c.switches & SwitchSet16) != 0));
    EXPECT_EQ(NearestColor(f.palette, 1, 2, 3), 7);
    EXPECT_EQ(f.files.Get("q2.dat")->bytes, c.file);
  }
}

TEST(PrepareColorLookup, LoadsHiddenAndReadOnlyTableFiles) {
  Fixture f;
  const auto table = BuiltTable(KeyFactPalette(), true);
  f.files.AddFile(".q2.dat", std::vector<std::uint8_t>(table.begin(), table.end()));
  // Loading needs read access only, so the flag must not cause a failure or a question.
  f.files.Get(".q2.dat")->readOnly = true;
  EXPECT_EQ(f.Prepare(".q2.dat"), TableResult::kReady);
  EXPECT_EQ(f.console.text, kLoading);
  // The switches are 0 here, yet the table has 16-bit keys, since its size came from the file.
  EXPECT_EQ(f.palette.tableSize(), 65536u);
}

// Walks through the four answers, the end of input, and the switches that settle the matter
// beforehand. With both switches set, skipping wins over replacing. Yes and No hold for this file
// alone and leave the switch word as it was, while Always and Skip all each add their switch.
TEST(PrepareColorLookup, AsksBeforeReplacingAFileOfAnotherSize) {
  struct Case {
    const char* keys;
    std::uint32_t switches;
    bool replaced;
    std::uint32_t switchesAfter;
  } cases[] = {
      {"n", 0, false, 0},
      {"y", 0, true, 0},
      {"A", 0, true, SwitchReplace},
      {"s", 0, false, SwitchSkip},
      {"", 0, false, 0},  // input ended: No
      {"", SwitchReplace, true, SwitchReplace},
      {"", SwitchSkip | SwitchReplace, false, SwitchSkip | SwitchReplace},
  };
  const auto expected = BuiltTable(KeyFactPalette(), false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("keys '") + c.keys + "', switches " + std::to_string(c.switches));
    Fixture f;
    f.switches = c.switches;
    f.console.PressKeys(c.keys);
    // 1000 bytes is neither 65536 nor 16777216, so the file cannot be a table. It is not loaded,
    // which is why the expected text has no loading line.
    f.files.AddFile("q2.dat", std::vector<std::uint8_t>(1000, 9));
    EXPECT_EQ(f.Prepare(), TableResult::kReady);
    const bool asked = (c.switches & (SwitchReplace | SwitchSkip)) == 0;
    // The table is written, and said to be, only when the answer lets it.
    EXPECT_EQ(f.console.text,
              std::string(kInitializing) + (asked ? std::string(kQuestion) + "\n" : "") + (c.replaced ? kWriting : ""));
    EXPECT_EQ(f.switches, c.switchesAfter);
    EXPECT_EQ(f.files.Get("q2.dat")->bytes.size(), c.replaced ? 16777216u : 1000u);
    EXPECT_EQ(f.files.Paths(), std::vector<std::string>{"q2.dat"});
    // The new table serves the run whether or not it was stored.
    EXPECT_TRUE(f.palette.table == expected);
    EXPECT_EQ(NearestColor(f.palette, 1, 2, 3), 7);
  }
}

TEST(PrepareColorLookup, WipesTheQuestionOnATerminal) {
  Fixture f(true);
  f.console.PressKeys("n");
  f.files.AddFile("q2.dat", std::vector<std::uint8_t>(1000, 9));
  EXPECT_EQ(f.Prepare(), TableResult::kReady);
  EXPECT_EQ(f.console.text, std::string(kInitializing) + kQuestion);
  // The length is taken through std::string because sizeof on the array would also count the
  // closing zero byte.
  const int asked = static_cast<int>(std::string(kQuestion).size());
  EXPECT_EQ(f.console.erased, (std::vector<std::pair<int, int>>{{0, asked}}));
  // Back at the left edge, so whatever is printed next starts where the question stood.
  EXPECT_EQ(f.console.Column(), 0);
}

TEST(PrepareColorLookup, AnswerForTheTableFileGovernsLaterFiles) {
  for (const char* key : {"a", "s"}) {
    SCOPED_TRACE(key);
    Fixture f;
    f.console.PressKeys(key);
    f.files.AddFile("q2.dat", std::vector<std::uint8_t>(1000, 9));
    f.files.AddFile("e1u1/floor1_1.wal", "old");
    f.files.AddFile("e1u1/floor1_2.wal", "old");
    ASSERT_EQ(f.Prepare(), TableResult::kReady);
    const bool always = key[0] == 'a';
    for (const char* wal : {"e1u1/floor1_1.wal", "e1u1/floor1_2.wal"}) {
      // Read afresh from the switch word for each file, so the answer given for the table can
      // reach these questions only through f.switches.
      OverwriteChoices choices = OverwriteChoicesOf(f.switches);
      EXPECT_EQ(ConfirmOverwrite(f.console, f.files, wal, choices), always);
    }
    // The single key went to the table's question; the two textures were settled without asking.
    EXPECT_EQ(f.console.keysRead, 1);
  }
}

// These failures come before any progress line, so the caller has only the result code to go by.
// No table may be left in the palette either.
TEST(PrepareColorLookup, ReportsEachFailureSilently) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they change the
    // Fixture they are given.
    void (*setUp)(Fixture&);
    TableResult result;
    std::uint32_t tableSize;  // what serves the run afterwards
    bool fileLeft;
  } cases[] = {
      {"empty palette", [](Fixture& f) { f.palette = Palette{}; }, TableResult::kNoPalette, 0, false},
      {"no free handle", [](Fixture& f) { f.files.handlesAvailable = false; }, TableResult::kNoHandle, 0, false},
      {"file that cannot be opened",
       [](Fixture& f) {
         // The size is that of a 16-bit table, so the failure comes from the refused open and not
         // from an unsuitable file. The palette also gets an older table, which must be gone
         // afterwards: a size of 0 is expected.
         f.files.AddFile("q2.dat", CountingBytes(65536));
         f.files.failOpen.insert("q2.dat");
         f.palette.table.assign(kTable16Size, 1);
       },
       TableResult::kIoError, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.setUp(f);
    EXPECT_EQ(f.Prepare(), c.result);
    EXPECT_EQ(f.console.text, "");
    EXPECT_EQ(f.palette.tableSize(), c.tableSize);
    EXPECT_EQ(f.files.Exists("q2.dat"), c.fileLeft);
  }
}

TEST(PrepareColorLookup, KeepsNoTableWhenATableFileReadsShort) {
  Fixture f;
  f.files.AddFile("q2.dat", CountingBytes(16777216));
  // Only 1000 of the 16777216 bytes can be read. The loading line is already out by then, unlike
  // in the failures above, and the partly read table must be dropped, or lookups past the cut
  // would give wrong colours.
  f.files.readBudget = 1000;
  EXPECT_EQ(f.Prepare(), TableResult::kIoError);
  EXPECT_EQ(f.console.text, kLoading);
  EXPECT_EQ(f.palette.tableSize(), 0u);
  // The search serves the run.
  EXPECT_EQ(NearestColor(f.palette, 1, 2, 3), 7);
}

// Each failure says why in one line, and the table in memory serves the run.
TEST(PrepareColorLookup, LeavesNoPartialFileWhenTheWriteFails) {
  struct Case {
    const char* name;
    void (*setUp)(Fixture&);
    // The expected size also tells old from new: 1000 bytes is the old file, while a finished
    // table would have 16777216.
    std::size_t sizeLeft;  // 0: no file at the path
    const char* output;
  } cases[] = {
      {"write stops part-way", [](Fixture& f) { f.files.writeBudget = 4096; }, 0,
       "Initializing conversion table...\nWriting conversion table...\nConversion table not written: disk full\n"},
      {"file cannot be created", [](Fixture& f) { f.files.failOpen.insert("q2.dat"); }, 0,
       "Initializing conversion table...\nWriting conversion table...\nConversion table not written: read-only\n"},
      {"old file kept when the write stops part-way",
       [](Fixture& f) {
         // SwitchReplace removes the question, so the write starts and stops after 4096 bytes. The
         // old file survives because the new bytes go to a temporary file first.
         f.files.AddFile("q2.dat", std::vector<std::uint8_t>(1000, 9));
         f.switches = SwitchReplace;
         f.files.writeBudget = 4096;
       },
       1000,
       "Initializing conversion table...\nWriting conversion table...\nConversion table not written: disk full\n"},
      {"read-only file kept after Yes",
       [](Fixture& f) {
         f.files.AddFile("q2.dat", std::vector<std::uint8_t>(1000, 9));
         f.files.Get("q2.dat")->readOnly = true;
         f.console.PressKeys("y");
       },
       1000,
       "Initializing conversion table...\n\"q2.dat\" already exists, replace? [Yes/No/Always/Skip all]\n"
       "Writing conversion table...\nConversion table not written: read-only\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.setUp(f);
    // An error is returned although the table in memory is complete, so callers must not take
    // kIoError to mean that there is no table.
    EXPECT_EQ(f.Prepare(), TableResult::kIoError);
    EXPECT_EQ(f.console.text, c.output);
    EXPECT_EQ(f.palette.tableSize(), kTable24Size);
    EXPECT_EQ(NearestColor(f.palette, 1, 2, 3), 7);
    const auto paths = f.files.Paths();
    EXPECT_EQ(paths, c.sizeLeft == 0 ? std::vector<std::string>{} : std::vector<std::string>{"q2.dat"});
    if (c.sizeLeft != 0) {
      ASSERT_NE(f.files.Get("q2.dat"), nullptr);
      EXPECT_EQ(f.files.Get("q2.dat")->bytes.size(), c.sizeLeft);
    }
  }
}

// The write fails and so does the clean-up. The user gets two lines, first the reason and then the
// name of the leftover file, which is the one file that exists afterwards; q2.dat itself was never
// created.
TEST(PrepareColorLookup, NamesATemporaryFileThatCouldNotBeRemoved) {
  Fixture f;
  f.files.writeBudget = 4096;
  f.files.deletesFail = true;
  EXPECT_EQ(f.Prepare(), TableResult::kIoError);
  EXPECT_EQ(f.files.Paths(), std::vector<std::string>{"q2.dat.tmp1"});
  EXPECT_EQ(f.console.text, std::string(kBuilding) +
                                "Conversion table not written: disk full\n"
                                "q2.dat.tmp1: unable to remove temporary file!\n");
}

TEST(PrepareColorLookup, BuildsWhenAFolderHasTheTableFileName) {
  Fixture f;
  // A folder is not a file to load or to ask about, so the table is built at once and only the
  // write fails. Paths lists files, not folders, and being empty shows that no temporary file was
  // left.
  f.files.AddFolder("q2.dat");
  EXPECT_EQ(f.Prepare(), TableResult::kIoError);
  EXPECT_EQ(f.console.text, std::string(kBuilding) + "Conversion table not written: not a file\n");
  EXPECT_EQ(f.palette.tableSize(), kTable24Size);
  EXPECT_TRUE(f.files.Paths().empty());
}

}  // namespace
}  // namespace morvex
