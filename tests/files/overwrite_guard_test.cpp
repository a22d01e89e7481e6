/*
 * Drives ConfirmOverwrite with an in-memory file system and a console fed with scripted keys, and
 * checks the decision, the file, the switch bits and what was printed. ConfirmWith turns the bits
 * into choices, calls the guard and writes the answers back into the bits, so a caller that passes
 * the same variable again carries an Always or Skip all to the next path. Confirm wraps that for
 * one fixed path and packs what it sees into an Outcome. Keys have to be queued before the guard
 * runs.
 */
#include "files/overwrite_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cmdline/run_options.h"
#include "support/memory_file_system.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;
using testing::TestConsole;

constexpr char kPath[] = "base/e1u1/floor1_1.wal";
// Spells kPath out again, so the two constants have to change together. The line break that
// follows the question in a log is not part of it.
constexpr char kQuestion[] = "\"base/e1u1/floor1_1.wal\" already exists, replace? [Yes/No/Always/Skip all]";

// The tables fill this by position, and three of the four fields are bools, so reordering them
// would compile and quietly change what each row expects.
struct Outcome {
  bool result;
  // Stays true after a Yes as well: the guard only decides, and the old file is still there when
  // it returns.
  bool fileLeft;
  std::uint32_t switches;
  bool asked;
};

// The guard as a run calls it: its choices from the switches, its answers kept in them.
bool ConfirmWith(TestConsole& console, MemoryFileSystem& files, std::string_view path, std::uint32_t& switches,
                 const KnownContent& known = {}) {
  OverwriteChoices choices = OverwriteChoicesOf(switches);
  const bool result = ConfirmOverwrite(console, files, path, choices, known);
  KeepOverwriteAnswers(choices, switches);
  return result;
}

// Takes the switches by value: the table row stays as written, and the changed copy goes back in
// the Outcome.
Outcome Confirm(MemoryFileSystem& files, std::uint32_t switches, const std::string& keys) {
  TestConsole console;
  console.PressKeys(keys);
  const bool result = ConfirmWith(console, files, kPath, switches);
  return {result, files.Exists(kPath), switches, !console.text.empty()};
}

void ExpectOutcome(const Outcome& actual, const Outcome& expected) {
  EXPECT_EQ(actual.result, expected.result);
  EXPECT_EQ(actual.fileLeft, expected.fileLeft);
  EXPECT_EQ(actual.switches, expected.switches);
  EXPECT_EQ(actual.asked, expected.asked);
}

TEST(ConfirmOverwrite, DecidesFromTheFileTheSwitchesAndTheAnswer) {
  // With both bits set skip wins: an existing file with content gives false and stays, while a
  // missing one still gives true, since there is nothing to keep.
  constexpr std::uint32_t both = SwitchReplace | SwitchSkip;
  struct Case {
    bool present;
    std::uint32_t switches;
    const char* keys;
    Outcome expected;
  } cases[] = {
      {false, 0, "", {true, false, 0, false}},
      {false, SwitchSkip, "", {true, false, SwitchSkip, false}},
      {false, both, "", {true, false, both, false}},
      {true, SwitchSkip, "", {false, true, SwitchSkip, false}},
      {true, both, "", {false, true, both, false}},
      {true, SwitchReplace, "", {true, true, SwitchReplace, false}},
      {true, 0, "y", {true, true, 0, true}},
      {true, 0, "Y", {true, true, 0, true}},
      {true, 0, "n", {false, true, 0, true}},
      {true, 0, "N", {false, true, 0, true}},
      {true, 0, "a", {true, true, SwitchReplace, true}},
      {true, 0, "A", {true, true, SwitchReplace, true}},
      {true, 0, "s", {false, true, SwitchSkip, true}},
      {true, 0, "S", {false, true, SwitchSkip, true}},
      // Keys that select nothing, then an answer.
      {true,
       0,
       "x\r\n\x1b"
       "y",
       {true, true, 0, true}},
      // Input ended: No.
      {true, 0, "", {false, true, 0, true}},
      // Other switch bits play no part.
      {true, SwitchSet16 | SwitchSubFolders, "n", {false, true, SwitchSet16 | SwitchSubFolders, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.present ? "present" : "absent") + ", switches " + std::to_string(c.switches) +
                 ", keys '" + c.keys + "'");
    MemoryFileSystem files;
    if (c.present) files.AddFile(kPath, "old");
    ExpectOutcome(Confirm(files, c.switches, c.keys), c.expected);
    // The old file goes only when the caller's complete new file is moved over it.
    EXPECT_EQ(files.deletes, 0);
    if (c.present) {
      ASSERT_NE(files.Get(kPath), nullptr);
      EXPECT_EQ(files.Get(kPath)->bytes.size(), 3u);
    }
  }
}

// The last row queues no keys at all: the question is printed, the input ends, and that counts as
// No.
TEST(ConfirmOverwrite, AsksAboutAHiddenFileLikeAnyOther) {
  constexpr char hidden[] = "base/.cache.dat";
  struct Case {
    std::uint32_t switches;
    const char* keys;
    bool result;
    bool asked;
  } cases[] = {{0, "n", false, true}, {0, "y", true, true}, {SwitchSkip, "", false, false}, {0, "", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.switches) + " '" + c.keys + "'");
    MemoryFileSystem files;
    files.AddFile(hidden, "old");
    TestConsole console;
    console.PressKeys(c.keys);
    std::uint32_t switches = c.switches;
    EXPECT_EQ(ConfirmWith(console, files, hidden, switches), c.result);
    EXPECT_EQ(!console.text.empty(), c.asked);
    EXPECT_TRUE(files.Exists(hidden));
  }
}

TEST(ConfirmOverwrite, PassesOverEntriesThatAreNotPlainFiles) {
  struct Case {
    const char* path;
    void (*setUp)(MemoryFileSystem&, const char*);
  } cases[] = {
      {"base/device.wal",
       [](MemoryFileSystem& f, const char* p) {
         f.AddFile(p, "old");
         f.Get(p)->special = true;
       }},
      {"base/folder.wal", [](MemoryFileSystem& f, const char* p) { f.AddFolder(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MemoryFileSystem files;
    c.setUp(files, c.path);
    TestConsole console;
    // Skip is what makes this telling: an ordinary file with content would give false here, so
    // true shows that the entry was not taken for an existing file.
    std::uint32_t switches = SwitchSkip;
    EXPECT_TRUE(ConfirmWith(console, files, c.path, switches));
    EXPECT_TRUE(files.Exists(c.path));
    EXPECT_EQ(files.deletes, 0);
    EXPECT_EQ(console.text, "");
  }
}

// An empty file is what a power cut leaves of a file written just before it:
// damaged, not a texture, so it is written over without a question, whatever
// the switches; one byte makes it a file like any other.
TEST(ConfirmOverwrite, WritesOverAnEmptyFileWithoutAQuestion) {
  struct Case {
    std::size_t size;
    std::uint32_t switches;
    const char* keys;
    Outcome expected;
  } cases[] = {
      {0, 0, "", {true, true, 0, false}},
      {0, SwitchSkip, "", {true, true, SwitchSkip, false}},
      {0, SwitchReplace | SwitchSkip, "", {true, true, SwitchReplace | SwitchSkip, false}},
      {0, SwitchReplace, "", {true, true, SwitchReplace, false}},
      {1, SwitchReplace | SwitchSkip, "", {false, true, SwitchReplace | SwitchSkip, false}},
      {1, 0, "", {false, true, 0, true}},
      {1, SwitchSkip, "", {false, true, SwitchSkip, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, switches " + std::to_string(c.switches));
    MemoryFileSystem files;
    // The bytes are all zero, so the one-byte rows show that size alone decides here: with
    // SwitchSkip, 0 bytes gives true and 1 byte gives false.
    files.AddFile(kPath, std::vector<std::uint8_t>(c.size));
    ExpectOutcome(Confirm(files, c.switches, c.keys), c.expected);
    EXPECT_EQ(files.deletes, 0);
  }
}

// A caller that knows the file's kind says whether it is damaged: a file that
// is not whole counts as missing in every mode, a whole one of any size is asked about.
TEST(ConfirmOverwrite, TakesTheCallersWordOnWhetherTheFileIsDamaged) {
  struct Case {
    bool damaged;
    std::uint32_t switches;
    bool written;
    bool asked;
  } cases[] = {
      {true, 0, true, false},  {true, SwitchSkip, true, false},   {true, SwitchUpdate, true, false},
      {false, 0, false, true}, {false, SwitchSkip, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.damaged ? "damaged" : "whole") + ", switches " + std::to_string(c.switches));
    MemoryFileSystem files;
    // The content contradicts the caller: five bytes are called damaged and an empty file whole.
    // Going by size would turn both round, so the rows pass only if the caller's word comes first.
    files.AddFile(kPath, c.damaged ? "zeros" : "");
    TestConsole console;
    console.PressKeys("n");
    std::uint32_t switches = c.switches;
    // The second member says unchanged, which under SwitchUpdate would keep a whole file; the
    // damaged one is still written, so damage outranks it.
    EXPECT_EQ(ConfirmWith(console, files, kPath, switches, KnownContent{c.damaged, true}), c.written);
    EXPECT_EQ(!console.text.empty(), c.asked);
  }
}

// Yes gives true although the file is read-only, so a caller has to be ready for the write itself
// to fail.
TEST(ConfirmOverwrite, LeavesAReadOnlyFileToTheWriterToRefuse) {
  MemoryFileSystem files;
  files.AddFile(kPath, "old");
  files.Get(kPath)->readOnly = true;
  ExpectOutcome(Confirm(files, 0, "y"), {true, true, 0, true});
  EXPECT_EQ(files.deletes, 0);
}

// SwitchSkip and SwitchReplace both outrank update: a changed file is kept under skip, and an
// unchanged one is written under replace.
TEST(ConfirmOverwrite, UnderUpdateKeepsAnUnchangedFileAndWritesAChangedOneWithoutAsking) {
  struct Case {
    const char* what;
    bool present;
    bool unchanged;
    std::uint32_t switches;
    bool written;
  } cases[] = {
      {"unchanged", true, true, SwitchUpdate, false},
      {"changed", true, false, SwitchUpdate, true},
      {"no file", false, false, SwitchUpdate, true},
      {"skip wins", true, false, SwitchUpdate | SwitchSkip, false},
      {"replace replaces", true, true, SwitchUpdate | SwitchReplace, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    if (c.present) files.AddFile(kPath, "old");
    TestConsole console;
    console.PressKeys("n");  // a question would be answered No
    std::uint32_t switches = c.switches;
    EXPECT_EQ(ConfirmWith(console, files, kPath, switches, KnownContent{{}, c.unchanged}), c.written);
    EXPECT_EQ(console.text, "") << "nothing asked, nothing said";
    EXPECT_EQ(switches, c.switches);
  }
}

TEST(ConfirmOverwrite, AsksAsEverWithoutTheUpdateSwitch) {
  MemoryFileSystem files;
  files.AddFile(kPath, "old");
  TestConsole console;
  console.PressKeys("n");
  std::uint32_t switches = 0;
  EXPECT_FALSE(ConfirmWith(console, files, kPath, switches, KnownContent{}));
  EXPECT_EQ(console.text, std::string(kQuestion) + "\n");
}

TEST(ConfirmOverwrite, AsksWithThePathInQuotes) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "log");
    MemoryFileSystem files;
    files.AddFile(kPath, "old");
    TestConsole console(terminal);
    console.PressKeys("n");
    std::uint32_t switches = 0;
    EXPECT_FALSE(ConfirmWith(console, files, kPath, switches));
    // On a terminal the question is erased once answered and no line break follows it; in a log it
    // stays and gets one.
    EXPECT_EQ(console.text, std::string(kQuestion) + (terminal ? "" : "\n"));
    EXPECT_EQ(console.erased.size(), terminal ? 1u : 0u);
  }
}

// One switches variable serves all three paths. With "a" the first call reads one key and sets
// SwitchReplace, so b.wal and c.wal give true with no further key; with "nyy" nothing is kept, and
// three questions read three keys.
TEST(ConfirmOverwrite, RemembersAlwaysAndSkipAllButAsksAgainAfterYesOrNo) {
  struct Case {
    const char* keys;  // for a.wal, then for b.wal and c.wal while asked
    bool laterWritten;
    int keysRead;
  } cases[] = {{"a", true, 1}, {"S", false, 1}, {"nyy", true, 3}, {"ynn", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoryFileSystem files;
    TestConsole console;
    console.PressKeys(c.keys);
    std::uint32_t switches = 0;
    // All three files have to exist and hold bytes, or the guard would return true without a
    // question and the key counts would be off.
    for (const char* path : {"a.wal", "b.wal", "c.wal"}) files.AddFile(path, "old");
    ConfirmWith(console, files, "a.wal", switches);
    for (const char* later : {"b.wal", "c.wal"}) {
      EXPECT_EQ(ConfirmWith(console, files, later, switches), c.laterWritten);
    }
    // The count tells a remembered answer from a repeated one: the later results alone are the
    // same for "a" and "nyy".
    EXPECT_EQ(console.keysRead, c.keysRead);
  }
}

}  // namespace
}  // namespace morvex
