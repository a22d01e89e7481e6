/*
 * Exercises ConvertImages, which turns a list of pictures into WAL textures, on an in-memory file
 * system with real encoded PNG data. The fixture places pictures, older textures and sidecar
 * files, runs the conversion, and compares console lines, key presses, texture bytes and the log
 * of flushes and renames. Worker threads read, convert and write ahead, while questions, output
 * lines and renames happen in list order, so several tests run with more than one thread and
 * expect the lines of a single one. Console text, files, palette and switches persist between runs
 * within a test, so loops clear or reset what the next round depends on.
 */
#include "run/conversion_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "cmdline/run_options.h"
#include "bytes/little_endian.h"
#include "run/ordered_work.h"
#include "support/image_files.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"
#include "support/test_console.h"
#include "support/image_library.h"
#include "image/pixel_image.h"
#include "color/palette.h"
#include "wal/mip_levels.h"
#include "wal/texture_names.h"
#include "wal/wal_reader.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

using testing::ImageFormat;
using testing::MakePicture;
using testing::MemoryFileSystem;
using testing::TempDir;
using testing::TestConsole;

// A numbered name, "r" 3 ".png" giving "r3.png", built by appending: g++ 12
// warns of an overlap (-Wrestrict) that is not there in what `"r" +
// std::to_string(i)` inlines.
std::string Numbered(std::string_view stem, std::size_t number, std::string_view extension = "") {
  std::string name(stem);
  name += std::to_string(number);
  name += extension;
  return name;
}

// The system's threads, and how many of them wait for work now.
class RestingThreads final : public ThreadStarter {
 public:
  // The count is atomic because it can be set on one thread while a test's key hook reads it on
  // another.
  void ThreadsWaiting(std::size_t count) override { waiting_ = count; }
  bool AllWaiting(std::size_t threads) const { return waiting_ == threads; }

 private:
  std::atomic<std::size_t> waiting_{0};
};

// Everything the run reads, looks up, asks about and writes is in the memory
// file system.
class ConvertImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entry i is opaque with i in bits 16 to 23 and the other two channels zero. AddImage's
    // default colour 0xFF400000 is therefore exactly entry 64, and 0xFF800000 is entry 128, so a
    // repaint is certain to change texture bytes.
    for (std::uint32_t i = 0; i < 256; ++i) palette.colors.push_back(0xFF000000 | i << 16);
  }

  // Stores a single-coloured PNG and returns its full path, which serves as the list entry and as
  // the start of any line about it. Adding the same name again replaces the file and gives it the
  // current time.
  std::string AddImage(const std::string& name, int width, int height, std::uint32_t color = 0xFF400000u) {
    const std::string path = dir.File(name);
    std::vector<std::uint8_t> bytes =
        testing::EncodeImage(ImageFormat::kPng, MakePicture(width, height, [=](int, int) { return color; }));
    EXPECT_FALSE(bytes.empty());
    files.AddFile(path, std::move(bytes));
    return path;
  }
  // A whole texture that no image of the tests gives: what an earlier run or another tool left.
  std::vector<std::uint8_t> AddOldTexture(const std::string& path) {
    // 32 by 32 pixels give 100 + 1024 + 256 + 64 + 16 = 1460 bytes, while a 16 by 16 texture has
    // 100 + 256 + 64 + 16 + 4 = 440. The size alone therefore tells an old texture from a new one.
    PixelImage other{32, 32, {}};
    other.pixels.assign(32 * 32, 0xFF000000u);
    std::vector<std::uint8_t> old;
    EXPECT_TRUE(BuildWal(other, "old", "", palette, 0, old));
    files.AddFile(path, old);
    return old;
  }
  std::string AddBroken(const std::string& name) {
    const std::string path = dir.File(name);
    files.AddFile(path, "not an image");
    return path;
  }
  void Run(const SourceList& sources, unsigned threads = 1) {
    // The options go in as the fixture's own object, so an answer of Always or Skip all stays in
    // options.switches for the next Run unless the test resets it.
    ConvertImages(console, files, sources, palette, options, threads);
  }
  std::vector<std::string> Lines() const { return console.Lines(); }
  bool Exists(const std::string& path) const { return files.Exists(path); }
  // The file's bytes; none when it does not exist.
  std::vector<std::uint8_t> Bytes(const std::string& path) {
    const auto* node = files.Get(path);
    // Returns a copy, so a test can keep the bytes from before a run and compare them after the
    // file was replaced or deleted.
    return node ? node->bytes : std::vector<std::uint8_t>{};
  }
  static std::string Line(const std::string& entry, const char* suffix) { return entry + suffix; }
  static std::string Writing(const std::string& wal) { return "Writing " + wal + "..."; }

  // Declared first, so it is set up before the other members and torn down after them.
  ImageLibrary library;
  TempDir dir;
  MemoryFileSystem files;
  TestConsole console;
  Palette palette;
  RunOptions options;
};

TEST_F(ConvertImagesTest, RefusesSmallImagesAndOnlyWithoutNoCheckSidesThatAreNoPowerOfTwo) {
  // The size limit holds even with SwitchNoCheck; only the power-of-two test is switched off. The
  // limit applies to the reduced sides: 256 by 64 divided by 4 gives 64 by 16 and passes, divided
  // by 8 it gives 32 by 8 and is refused. 1024 divided by 64 is exactly 16, the smallest side
  // allowed.
  struct Case {
    int width, height;
    bool noCheck;
    std::uint32_t divisor;  // -DownScale
    const char* refusal;    // nullptr: written, its sides the picture's divided by the divisor
  } cases[] = {
      {16, 16, false, 1, nullptr},
      {256, 64, false, 1, nullptr},
      {15, 256, false, 1, ": image too small!"},
      {256, 8, false, 1, ": image too small!"},
      {8, 8, true, 1, ": image too small!"},
      {64, 48, false, 1, ": image dimensions not a power of two!"},
      {48, 64, false, 1, ": image dimensions not a power of two!"},
      {64, 48, true, 1, nullptr},
      {18, 18, true, 1, nullptr},
      // A texture reduced below 16 pixels a side is too small; the picture
      // is still what the power-of-two test looks at.
      {256, 64, false, 4, nullptr},
      {256, 64, false, 8, ": image too small!"},
      {1024, 1024, false, 64, nullptr},
      {48, 64, false, 2, ": image dimensions not a power of two!"},
      {64, 48, true, 2, nullptr},
      {36, 36, true, 2, nullptr},
  };
  for (const Case& c : cases) {
    // Every case gets its own file name, so no texture from an earlier case is in the way to raise
    // a question.
    const std::string stem = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.noCheck ? "nc" : "") + "d" +
                             std::to_string(c.divisor);
    SCOPED_TRACE(stem);
    console.text.clear();
    options.switches = c.noCheck ? SwitchNoCheck : 0;
    options.downScale = c.divisor;
    const std::string entry = AddImage(stem + ".png", c.width, c.height);
    const std::string wal = dir.File(stem + ".wal");
    Run({entry});
    if (c.refusal != nullptr) {
      EXPECT_EQ(Lines(), std::vector<std::string>{Line(entry, c.refusal)});
      EXPECT_FALSE(Exists(wal));
      continue;
    }
    EXPECT_EQ(Lines(), std::vector<std::string>{Writing(wal)});
    const auto bytes = Bytes(wal);
    ByteReader reader(bytes);
    std::uint32_t width = 0, height = 0;
    // The height directly follows the width in the header, so one seek serves both reads. The &&
    // keeps them in order and stops at the first that fails.
    ASSERT_TRUE(reader.Seek(wal_layout::kWidthOffset) && reader.ReadU32(width) && reader.ReadU32(height));
    EXPECT_EQ(width, static_cast<std::uint32_t>(c.width) / c.divisor);
    EXPECT_EQ(height, static_cast<std::uint32_t>(c.height) / c.divisor);
  }
}

TEST_F(ConvertImagesTest, WritesTheTextureBesideItsImageWithTheLastExtensionReplaced) {
  // The pictures hold PNG data under each of these names, also as b.TGA and without an extension,
  // so reading must go by content. A dot in a folder name, as in v1.2/png, does not start an
  // extension; the new one is then appended.
  struct Case {
    const char* image;
    const char* wal;
  } cases[] = {
      {"wall.final.png", "wall.final.wal"},
      {"b.TGA", "b.wal"},
      {"png", "png.wal"},
      {"v1.2/png", "v1.2/png.wal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    console.text.clear();
    Run({AddImage(c.image, 16, 16)});
    EXPECT_EQ(Lines(), std::vector<std::string>{Writing(dir.File(c.wal))});
    EXPECT_TRUE(Exists(dir.File(c.wal)));
  }
}

TEST_F(ConvertImagesTest, ReportsUnreadableEntriesAndGoesOn) {
  const std::string broken = AddBroken("broken.png");
  const std::string missing = dir.File("missing.png");
  const std::string good = AddImage("good.png", 16, 16);
  // The two failures come first in the list, so the good entry is converted only if the run
  // carries on after them, and the lines must keep the list order.
  Run({broken, missing, good});
  EXPECT_EQ(Lines(), (std::vector<std::string>{Line(broken, ": unable to read!"), Line(missing, ": unable to read!"),
                                               Writing(dir.File("good.wal"))}));
  EXPECT_TRUE(Exists(dir.File("good.wal")));
  EXPECT_FALSE(Exists(dir.File("broken.wal")));
}

// No applies to the one file: its bytes stay, no writing line appears for it, and the next entry
// is still converted. The switch word stays 0, so a later file would be asked about again.
TEST_F(ConvertImagesTest, LeavesAnExistingTextureAloneWhenTheAnswerIsNo) {
  const std::string kept = AddImage("kept.png", 16, 16);
  const std::string fresh = AddImage("fresh.png", 16, 16);
  const std::vector<std::uint8_t> old = AddOldTexture(dir.File("kept.wal"));
  console.PressKeys("n");
  Run({kept, fresh});
  EXPECT_EQ(console.keysRead, 1);
  EXPECT_EQ(Bytes(dir.File("kept.wal")), old);
  EXPECT_EQ(console.text.find(Writing(dir.File("kept.wal"))), std::string::npos);
  EXPECT_EQ(Lines().back(), Writing(dir.File("fresh.wal")));
  EXPECT_EQ(options.switches, 0u);
}

TEST_F(ConvertImagesTest, RemembersAlwaysInTheRunsSwitchWord) {
  const std::string first = AddImage("first.png", 16, 16);
  const std::string second = AddImage("second.png", 16, 16);
  AddOldTexture(dir.File("first.wal"));
  AddOldTexture(dir.File("second.wal"));
  // One key for two existing textures. The second is replaced without a question because the first
  // answer is now in the switch word.
  console.PressKeys("a");
  Run({first, second});
  EXPECT_EQ(console.keysRead, 1);
  EXPECT_EQ(options.switches & SwitchReplace, SwitchReplace);
  EXPECT_EQ(Bytes(dir.File("first.wal")).size(), 440u);
  EXPECT_EQ(Bytes(dir.File("second.wal")).size(), 440u);
}

TEST_F(ConvertImagesTest, RefusesANameTooLongBeforeAskingAboutTheExistingFile) {
  // 32 characters below textures/, which would leave the name no zero byte to end it.
  const std::string stem = "textures/walls/abcdefghij/abcdefghijklmno";
  // The part below textures/ is walls/ (6), abcdefghij/ (11) and the 15 letters of the file name,
  // 32 in all. The refusal must come before anything touches the texture already there, so no key
  // is read, nothing is deleted and its 3 bytes stay.
  const std::string entry = AddImage(stem + ".png", 16, 16);
  files.AddFile(dir.File(stem + ".wal"), "old");
  console.PressKeys("y");
  Run({entry});
  EXPECT_EQ(Lines(), std::vector<std::string>{Line(entry, ": texture name too long!")});
  EXPECT_EQ(console.keysRead, 0);
  EXPECT_EQ(files.deletes, 0);
  EXPECT_EQ(Bytes(dir.File(stem + ".wal")).size(), 3u);
}

TEST_F(ConvertImagesTest, ReportsAFailedWriteAndLeavesNoFile) {
  const std::string entry = AddImage("big.png", 64, 64);
  // The texture needs 100 + 4096 + 1024 + 256 + 64 = 5540 bytes, so the write stops part-way. The
  // writing line is already printed by then, which is why the failure follows as a second line.
  files.writeBudget = 1000;
  Run({entry});
  EXPECT_EQ(Lines(), (std::vector<std::string>{Writing(dir.File("big.wal")), Line(entry, ": unable to write!")}));
  // Paths gives names in canonical form, so the expected one is converted the same way before
  // comparing.
  EXPECT_EQ(files.Paths(), std::vector<std::string>{MemoryFileSystem::Canonical(entry)});
}

// Whatever permission was given, by answer or by switch, the old texture may disappear only once
// its replacement is complete. The cases make the replacement fail through a full disk and through
// a read-only target.
TEST_F(ConvertImagesTest, KeepsTheOldTextureWhenItsReplacementFails) {
  struct Case {
    const char* name;
    std::uint32_t switches;
    const char* keys;
    bool readOnly;
    std::int64_t writeBudget;
  } cases[] = {
      {"answer Yes, disk full", 0, "y", false, 1000},
      {"-Replace, disk full", SwitchReplace, "", false, 0},
      {"answer Always, read-only", 0, "a", true, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string stem = Numbered("old", i);
    const std::string entry = AddImage(stem + ".png", 64, 64);
    const std::vector<std::uint8_t> old = AddOldTexture(dir.File(stem + ".wal"));
    files.Get(dir.File(stem + ".wal"))->readOnly = c.readOnly;
    files.writeBudget = c.writeBudget;
    // Set in each round, because an answer of Always adds SwitchReplace to this word.
    options.switches = c.switches;
    console.PressKeys(c.keys);
    Run({entry});
    EXPECT_EQ(Lines().back(), Line(entry, ": unable to write!"));
    EXPECT_EQ(Bytes(dir.File(stem + ".wal")), old);
    // Each round leaves a picture and its old texture: 2 files after the first round, 6 after the
    // third.
    EXPECT_EQ(files.Paths().size(), 2 * (i + 1)) << "no temporary file left";
  }
}

// What a power cut can leave on a file system without ordered data, or a cut
// copy: a file that is not a whole WAL counts as missing, so every mode writes
// it again without a question. A read-only one is still never replaced.
TEST_F(ConvertImagesTest, WritesATextureThatIsNotAWholeWalAgainInEveryMode) {
  // Called on the spot to make one good texture. It supplies both the bytes to cut down and the
  // result that each repaired texture is compared with.
  const auto whole = [&] {
    AddImage("w.png", 16, 16);
    Run({dir.File("w.png")});
    return Bytes(dir.File("w.wal"));
  }();
  ASSERT_EQ(whole.size(), 440u);
  const std::vector<std::uint8_t> damages[] = {
      {},                                                             // empty
      std::vector<std::uint8_t>(440),                                 // zeros at its full size
      std::vector<std::uint8_t>(whole.begin(), whole.end() - 1),      // cut by a byte
      std::vector<std::uint8_t>(whole.begin(), whole.begin() + 100),  // a header alone
  };
  for (const std::uint32_t switches : {0u, SwitchSkip, SwitchUpdate, SwitchUpdate | SwitchSkip, SwitchReplace}) {
    SourceList sources;
    for (std::size_t i = 0; i < std::size(damages); ++i) {
      // The same names are used again for every switch value; adding them afresh puts the damage
      // back that the previous round repaired.
      sources.push_back(AddImage(Numbered("d", i, ".png"), 16, 16));
      files.AddFile(WalPathFor(sources.back()), damages[i]);
    }
    sources.push_back(AddImage("locked.png", 16, 16));
    files.AddFile(WalPathFor(sources.back()), damages[1]);
    files.Get(WalPathFor(sources.back()))->readOnly = true;
    SCOPED_TRACE(switches);
    console.text.clear();
    // keysRead keeps counting over the whole test, so each round compares with its own starting
    // value.
    const int keys = console.keysRead;
    options.switches = switches;
    Run(sources, 2);
    EXPECT_EQ(console.keysRead, keys) << "nothing asked";
    for (std::size_t i = 0; i < std::size(damages); ++i) {
      const auto written = Bytes(WalPathFor(sources[i]));
      ASSERT_EQ(written.size(), whole.size()) << i;
      // The first 32 bytes hold the texture's name, which differs between w and d0 to d3.
      // Everything after it must match, since the pictures are alike.
      EXPECT_TRUE(std::equal(written.begin() + 32, written.end(), whole.begin() + 32)) << i << ": all but the name";
    }
    // The read-only entry is last in the list, so its failure is the last line, and its zeros must
    // still be there.
    EXPECT_EQ(Lines().back(), Line(sources.back(), ": unable to write!"));
    EXPECT_EQ(Bytes(WalPathFor(sources.back())), damages[1]);
  }
}

// -Update converts every entry and writes only what would change, whatever
// the files' times: textures written at time 10, the run at time 30.
TEST_F(ConvertImagesTest, UpdatesExactlyTheTexturesWhoseBytesWouldChange) {
  enum Change { kNone, kTouched, kRepainted, kSidecar, kFlagged, kGone, kNotAWal };
  // The written column means replaced successfully. A read-only texture whose picture changed is a
  // third outcome: it is attempted and fails, so it is neither written nor up to date.
  struct Case {
    const char* stem;
    Change change;
    bool readOnly;
    bool written;
  } cases[] = {
      {"same", kNone, false, false},
      {"touched", kTouched, false, false},
      {"repainted", kRepainted, false, true},
      {"sidecar", kSidecar, false, true},
      // Values set with another tool are kept, so the texture is what a conversion gives.
      {"flagged", kFlagged, false, false},
      {"gone", kGone, false, true},
      {"notawal", kNotAWal, false, true},
      {"locked", kRepainted, true, false},
      {"lockedsame", kNone, true, false},
  };
  SourceList sources;
  files.now = 10;
  for (const Case& c : cases) sources.push_back(AddImage(std::string(c.stem) + ".png", 16, 16));
  // A first run at time 10 creates all the textures. The loop below then disturbs each one in its
  // own way before the -Update run.
  Run(sources);
  files.now = 20;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string wal = dir.File(std::string(c.stem) + ".wal");
    switch (c.change) {
      case kNone: break;
      // The same picture again at time 20: a newer file with equal content, which must not cause a
      // write.
      case kTouched: AddImage(std::string(c.stem) + ".png", 16, 16); break;
      case kRepainted: AddImage(std::string(c.stem) + ".png", 16, 16, 0xFF800000u); break;
      case kSidecar: files.AddFile(dir.File(std::string(c.stem) + ".wal_json"), R"({"value": 5})"); break;
      // Changes a header field in the finished texture, as another tool would. A conversion keeps
      // the value it finds there, so the result equals the file and nothing is written.
      case kFlagged: files.Get(wal)->bytes[wal_layout::kFlagsOffset] = 1; break;
      case kGone: files.Delete(wal); break;
      case kNotAWal: files.AddFile(wal, "old"); break;
    }
    if (c.readOnly) files.Get(wal)->readOnly = true;
    if (c.written) expected.push_back(Writing(wal));
    // A changed picture with a read-only texture still gets its writing line, followed by the
    // failure. An unchanged one never reaches the write, so it gives no line at all.
    if (c.readOnly && c.change != kNone) {
      expected.push_back(Writing(wal));
      expected.push_back(Line(sources[i], ": unable to write!"));
    }
  }
  files.now = 30;
  console.text.clear();
  console.PressKeys("yyyyyyyyy");  // any question would be answered Yes
  options.switches = SwitchUpdate;

  // Called directly instead of through Run, because this test also checks the outcomes, which Run
  // drops.
  const std::vector<EntryOutcome> outcomes = ConvertImages(console, files, sources, palette, options, 3);

  EXPECT_EQ(Lines(), expected) << "an up-to-date texture is passed over without a line";
  EXPECT_EQ(console.keysRead, 0);
  ASSERT_EQ(outcomes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.stem);
    const std::string wal = dir.File(std::string(c.stem) + ".wal");
    EXPECT_EQ(files.Get(wal)->modified == 30, c.written) << "a texture kept is not touched";
    EXPECT_EQ(Bytes(wal).size(), 440u);
    // The path is given for every entry, even where the write failed, since an older texture is
    // still in place there.
    EXPECT_EQ(outcomes[i].texturePath, wal);
    EXPECT_EQ(outcomes[i].upToDate, !c.written && !(c.readOnly && c.change != kNone));
  }

  // Another palette, whatever its file's time, and then another threshold,
  // change every texture that may be written.
  for (std::uint32_t i = 0; i < 256; ++i) palette.colors[i] = 0xFF000000 | (255 - i) << 16;
  // The first round keeps threshold 0, so the palette alone is the cause. In the second the
  // palette stays and 256 turns every pixel transparent.
  for (const std::int32_t threshold : {0, 256}) {
    SCOPED_TRACE(threshold);
    options.alphaThreshold = threshold;
    // A fresh time for each round, so a texture with exactly this time was written by this run.
    files.now += 10;
    Run(sources);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(files.Get(dir.File(std::string(cases[i].stem) + ".wal"))->modified == files.now, !cases[i].readOnly)
          << cases[i].stem;
    }
  }

  // -SKip still wins.
  options.switches = SwitchUpdate | SwitchSkip;
  // Going back from 256 to 0 would change the bytes of every texture that may be written, so
  // unchanged times can only come from the skip.
  options.alphaThreshold = 0;
  files.now += 10;
  Run(sources);
  for (const Case& c : cases) EXPECT_NE(files.Get(dir.File(std::string(c.stem) + ".wal"))->modified, files.now);
}

TEST_F(ConvertImagesTest, GivesEachEntryItsTextureOrTheReasonItHasNone) {
  const SourceList sources = {AddImage("small.png", 8, 16), AddImage("odd.png", 24, 16), AddBroken("broken.png"),
                              AddImage("good.png", 16, 16)};
  options.switches = SwitchSkip;
  const std::vector<EntryOutcome> outcomes = ConvertImages(console, files, sources, palette, options);
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].reason, ": image too small!");
  EXPECT_EQ(outcomes[1].reason, ": image dimensions not a power of two!");
  EXPECT_EQ(outcomes[2].reason, ": unable to read!");
  // A refused entry has a reason and no path; the converted one below has a path and no reason. A
  // caller can tell them apart by either field.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(outcomes[i].texturePath, "");
  EXPECT_EQ(outcomes[3].texturePath, dir.File("good.wal"));
  EXPECT_EQ(outcomes[3].reason, "");
}

TEST_F(ConvertImagesTest, NamesATextureThatAnotherProgramHoldsAsInUse) {
  const std::string entry = AddImage("held.png", 16, 16);
  const std::string wal = dir.File("held.wal");
  files.AddFile(wal, "old");
  // The set is matched against canonical paths, so the name is converted before it goes in.
  files.heldOpen.insert(MemoryFileSystem::Canonical(wal));
  options.switches = SwitchReplace;
  Run({entry});
  const std::string suffix = ": unable to write! " + wal + " is in use by another program";
  EXPECT_EQ(Lines().back(), Line(entry, suffix.c_str()));
  EXPECT_EQ(Bytes(wal), std::vector<std::uint8_t>({'o', 'l', 'd'}));
  // The picture and the old texture. The new bytes may already have been written beside it, and
  // that file has to go when the rename is refused.
  EXPECT_EQ(files.Paths().size(), 2u) << "no temporary file left";
}

// A file name can carry sequences that clear a terminal, change its title or start a new line. All
// three places that print a name are covered here: the failure line, the question and the writing
// line.
TEST_F(ConvertImagesTest, ShowsControlBytesOfFileNamesEscaped) {
  const std::string broken = AddBroken("bad\x1b[2J.png");
  const std::string image = AddImage("t\x1b]0;x\x07\ny.png", 16, 16);
  AddOldTexture(dir.File("t\x1b]0;x\x07\ny.wal"));
  console.PressKeys("y");
  Run({broken, image});
  // Control bytes appear as a backslash, x and two hex digits, and the line feed too is \x0a and
  // not \n. The printable rest of each sequence stays as it is, so the name remains recognisable.
  const std::string shown = dir.path() + "t\\x1b]0;x\\x07\\x0ay";
  EXPECT_EQ(console.Lines(),
            (std::vector<std::string>{dir.path() + "bad\\x1b[2J.png: unable to read!",
                                      "\"" + shown + ".wal\" already exists, replace? [Yes/No/Always/Skip all]",
                                      "Writing " + shown + ".wal..."}));
}

// Each sidecar has a different fault: an unknown flag name, text that is not JSON, JSON that is
// not an object, and the wrong encoding. The last one, lit, is valid and shows that the run goes
// on.
TEST_F(ConvertImagesTest, ReportsABadSidecarOnItsOwnLineAndWritesNoTextureForIt) {
  const std::string unknown = AddImage("unknown.png", 16, 16);
  files.AddFile(dir.File("unknown.wal_json"), R"({"flags": ["LIGHT", "GLOW"]})");
  const std::string kept = AddImage("kept.png", 16, 16);
  files.AddFile(dir.File("kept.wal_json"), "LIGHT");
  files.AddFile(dir.File("kept.wal"), "old");
  const std::string shown = AddImage("s\x1b[2J.png", 16, 16);
  files.AddFile(dir.File("s\x1b[2J.wal_json"), "[]");
  const std::string wide = AddImage("wide.png", 16, 16);
  // The length is given because the text contains zero bytes, and a plain literal would end at the
  // first one. The six bytes are the UTF-16 mark FF FE followed by { and }, each with a zero byte.
  files.AddFile(dir.File("wide.wal_json"), std::string("\xFF\xFE{\0}\0", 6));
  const std::string lit = AddImage("lit.png", 16, 16);
  // Shows the lenient side of the reader: a comment line is accepted, flags may be a single string
  // instead of a list, and the letter case of a flag name does not matter. The header must then
  // hold flags 1, contents 8 and value 300.
  files.AddFile(dir.File("lit.wal_json"), "// glows\n{\"flags\": \"light\", \"value\": 300, \"contents\": 8}");
  const std::vector<std::string> expected = {
      dir.File("unknown.wal_json") + ": unknown name \"GLOW\" in \"flags\"!",
      dir.File("kept.wal_json") + ": not valid JSON at line 1, column 1!",
      dir.path() + "s\\x1b[2J.wal_json: not a JSON object!",
      dir.File("wide.wal_json") + ": saved as UTF-16; save it as UTF-8!",
      Writing(dir.File("lit.wal")),
  };
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    console.text.clear();
    Run({unknown, kept, shown, wide, lit}, threads);
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(console.keysRead, 0) << "nothing asked about the texture that stays";
    EXPECT_FALSE(Exists(dir.File("unknown.wal")));
    EXPECT_FALSE(Exists(dir.File("wide.wal")));
    EXPECT_FALSE(Exists(dir.File("s\x1b[2J.wal")));
    EXPECT_EQ(Bytes(dir.File("kept.wal")), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    WalContents wal;
    ASSERT_EQ(ReadWalHeader(Bytes(dir.File("lit.wal")), wal), WalReadResult::kRead);
    EXPECT_EQ(wal.flags, 0x1u);
    EXPECT_EQ(wal.contents, 0x8u);
    EXPECT_EQ(wal.value, 300);
    // Removed so that the second round, with three threads, starts without it; a whole texture at
    // that path would raise a question.
    files.Delete(dir.File("lit.wal"));
  }
}

// The size a sidecar gives makes the texture's, over -DownScale; one the picture
// cannot be divided to is the sidecar's line, and no texture.
TEST_F(ConvertImagesTest, MakesTheTextureTheSizeItsSidecarGives) {
  // Halves pictures by default, so 128 becomes 64 where no sidecar speaks. One side given alone
  // sets the other in proportion: height 32 makes the width 32 too. The sidecar may also ask for
  // more than the option would give, as width 128 does. Width 100 is refused because halving 128
  // gives 64, 32 and 16 but never 100.
  options.downScale = 2;
  struct Case {
    const char* stem;
    const char* sidecar;  // nullptr: none
    std::uint32_t width, height;
    const char* problem;  // nullptr: written
  } cases[] = {
      {"both", R"({"width": 64, "height": 16})", 64, 16, nullptr},
      {"alone", R"({"height": 32})", 32, 32, nullptr},
      {"own", R"({"width": 128})", 128, 128, nullptr},
      {"none", nullptr, 64, 64, nullptr},
      {"odd", R"({"width": 100})", 0, 0, "\"width\" 100 is not 128 divided by a power of two!"},
      {"small", R"({"width": 8, "height": 8})", 0, 0, "\"width\" 8 is below 16!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    console.text.clear();
    const std::string entry = AddImage(std::string(c.stem) + ".png", 128, 128);
    const std::string wal = dir.File(std::string(c.stem) + ".wal");
    if (c.sidecar != nullptr) files.AddFile(dir.File(std::string(c.stem) + ".wal_json"), c.sidecar);
    Run({entry});
    if (c.problem != nullptr) {
      // Only one problem is reported, even for the small case, where width and height are both
      // below 16.
      EXPECT_EQ(Lines(), std::vector<std::string>{dir.File(std::string(c.stem) + ".wal_json") + ": " + c.problem});
      EXPECT_FALSE(Exists(wal));
      continue;
    }
    EXPECT_EQ(Lines(), std::vector<std::string>{Writing(wal)});
    WalContents contents;
    // Reads the whole texture and not only its header, so pixel data that does not fit the stated
    // size would fail here.
    ASSERT_EQ(ReadWal(Bytes(wal), contents), WalReadResult::kRead);
    EXPECT_EQ(contents.width, c.width);
    EXPECT_EQ(contents.height, c.height);
  }
}

// A sidecar as ericw-tools takes it, with a misspelt key and a key given twice:
// the lines name both, before the texture's own, and the texture is written.
TEST_F(ConvertImagesTest, WarnsAboutSidecarKeysNobodyReadsAndWritesTheTextureAllTheSame) {
  const std::string fence = AddImage("fence.png", 16, 16);
  // Key names are case-sensitive: Value is not value, so the 300 is ignored and the header keeps
  // 0. Of the two flags entries the list wins, giving 0x2000000 for ALPHATEST plus 512, which is
  // 0x200, so 0x2000200; the 1 from the first entry leaves no trace.
  files.AddFile(dir.File("fence.wal_json"), R"({"Value": 300, "flags": 1, "flags": ["ALPHATEST", "512"]})");
  const std::vector<std::string> expected = {
      dir.File("fence.wal_json") + ": unknown key \"Value\" ignored; did you mean \"value\"?",
      dir.File("fence.wal_json") + ": key \"flags\" given more than once; the last one counts",
      Writing(dir.File("fence.wal")),
  };
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    console.text.clear();
    // Without this, the second round would find a whole texture and ask about it. In the first
    // round there is nothing to delete.
    files.Delete(dir.File("fence.wal"));
    Run({fence}, threads);
    EXPECT_EQ(Lines(), expected);
    WalContents wal;
    ASSERT_EQ(ReadWalHeader(Bytes(dir.File("fence.wal")), wal), WalReadResult::kRead);
    EXPECT_EQ(wal.flags, 0x2000200u);
    EXPECT_EQ(wal.value, 0);
  }
}

// A sidecar overrides field by field: what it gives counts, even a 0 or an empty list, and what it
// leaves out comes from the old texture. With flags 8 and empty contents, the value stays 300.
TEST_F(ConvertImagesTest, KeepsTheSurfaceValuesOfTheTextureItReplaces) {
  struct Case {
    const char* what;
    std::uint32_t switches;
    const char* keys;
    const char* sidecar;  // nullptr: none
    std::uint32_t flags, contents;
    std::int32_t value;
  } cases[] = {
      {"-Replace, no sidecar", SwitchReplace, "", nullptr, 0x1, 0x20, 300},
      {"answer Yes, no sidecar", 0, "y", nullptr, 0x1, 0x20, 300},
      {"-Replace, the sidecar's value", SwitchReplace, "", R"({"value": 0})", 0x1, 0x20, 0},
      {"-Replace, the sidecar's flags and contents", SwitchReplace, "", R"({"flags": 8, "contents": []})", 0x8, 0, 300},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string stem = Numbered("set", i);
    const std::string entry = AddImage(stem + ".png", 16, 16);
    if (c.sidecar != nullptr) files.AddFile(dir.File(stem + ".wal_json"), c.sidecar);
    // Values a mapper set with another tool, in a texture of another size.
    std::vector<std::uint8_t> old;
    PixelImage other{32, 32, {}};
    other.pixels.assign(32 * 32, 0xFF000000u);
    // The last argument sets flags 0x1, contents 0x20 and value 300, in that order.
    ASSERT_TRUE(BuildWal(other, "set", "", palette, 0, old, {0x1, 0x20, 300}));
    files.AddFile(dir.File(stem + ".wal"), old);
    options.switches = c.switches;
    console.PressKeys(c.keys);
    Run({entry});
    WalContents wal;
    ASSERT_EQ(ReadWalHeader(Bytes(dir.File(stem + ".wal")), wal), WalReadResult::kRead);
    // The old texture was 32 wide, so 16 shows that the file really was replaced and did not just
    // keep its values by being left alone.
    EXPECT_EQ(wal.width, 16u);
    EXPECT_EQ(wal.flags, c.flags);
    EXPECT_EQ(wal.contents, c.contents);
    EXPECT_EQ(wal.value, c.value);
  }
}

// Under -Replace the workers write each replacing texture beside it, without
// a flush: a later run makes it again. The finishing renames it into place, in
// list order, and a rename refused (a read-only texture) is reported as any
// failed write and leaves no file behind. The one texture that keeps values
// only its old file held is written again at its turn, flushed before the rename.
TEST_F(ConvertImagesTest, WritesReplacementsAheadAndPutsThemInPlaceInOrder) {
  options.switches = SwitchReplace;
  SourceList sources;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 12; ++i) {
    sources.push_back(AddImage(Numbered("r", i, ".png"), 16, 16));
    const std::string wal = dir.File(Numbered("r", i, ".wal"));
    files.AddFile(wal, "old");
    expected.push_back(Writing(wal));
    if (i == 5) {
      files.Get(wal)->readOnly = true;
      expected.push_back(Line(sources.back(), ": unable to write!"));
    }
    // Entry 8 alone gets a whole texture with flags set. The others hold the three bytes "old",
    // which have no values to carry over.
    if (i == 8) {
      std::vector<std::uint8_t> old = AddOldTexture(wal);
      SetSurfaceHeader(old, {0x10, 0, 0});
      files.AddFile(wal, old);
    }
  }
  Run(sources, 3);
  EXPECT_EQ(Lines(), expected);
  std::vector<std::string> replaced, flushed;
  const std::string kept = MemoryFileSystem::Canonical(dir.File("r8.wal"));
  // The log holds steps such as "flush a.tmp1" and "replace a.tmp1 a.wal". The first path is cut
  // out between position 8, the length of "replace ", and the next space, so this works only for
  // paths without spaces.
  for (std::size_t i = 0; i < files.durability.size(); ++i) {
    const std::string& step = files.durability[i];
    if (step.starts_with("flush ")) flushed.push_back(step.substr(6));
    if (!step.starts_with("replace ")) continue;
    const std::string temporary = step.substr(8, step.find(' ', 8) - 8);
    const std::string target = step.substr(step.find(' ', 8) + 1);
    // The kept values reached the disk before the name did.
    EXPECT_EQ(!flushed.empty() && flushed.back() == temporary, target == kept) << step;
    replaced.push_back(target);
  }
  EXPECT_EQ(flushed.size(), 1u) << "only the texture with kept values is flushed";
  std::vector<std::string> inOrder;
  for (std::size_t i = 0; i < 12; ++i) {
    // Entry 5 is read-only and its rename is refused, so it is missing from the renames, and its
    // file keeps its 3 bytes.
    if (i != 5) inOrder.push_back(MemoryFileSystem::Canonical(dir.File(Numbered("r", i, ".wal"))));
  }
  EXPECT_EQ(replaced, inOrder);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(Bytes(dir.File(Numbered("r", i, ".wal"))).size(), i == 5 ? 3u : 440u) << i;
  }
  WalContents wal;
  ASSERT_EQ(ReadWalHeader(Bytes(dir.File("r8.wal")), wal), WalReadResult::kRead);
  EXPECT_EQ(wal.flags, 0x10u);
  // Twelve pictures and twelve textures.
  EXPECT_EQ(files.Paths().size(), 24u) << "no temporary file left";
}

// New textures are written ahead by the workers too. An entry listed twice
// finds at its turn the file its first listing made: the question decides,
// and the file written ahead is removed after No or Skip all, or renamed over
// it after Yes, unflushed like every texture a later run makes again.
TEST_F(ConvertImagesTest, WritesNewTexturesAheadAndRemovesThoseNotUsed) {
  struct Case {
    const char* answer;
    bool replaced;
  } cases[] = {{"n", false}, {"s", false}, {"y", true}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.answer);
    const std::string stem = std::to_string(i);
    const std::string held = AddImage("held" + stem + ".png", 16, 16);
    const std::string twice = AddImage("twice" + stem + ".png", 16, 16);
    // Kept in canonical form because it is compared with names from Paths and is the start of the
    // temporary files' names.
    const std::string wal = MemoryFileSystem::Canonical(dir.File("twice" + stem + ".wal"));
    // A whole texture at the first entry makes the run ask there. The wait gives the workers time
    // to write both later listings ahead, before either has had its turn.
    AddOldTexture(dir.File("held" + stem + ".wal"));
    files.durability.clear();
    options.switches = 0;
    const auto writtenAhead = [&] {
      std::size_t count = 0;
      for (const std::string& path : files.Paths()) count += path.starts_with(wal + ".tmp") ? 1u : 0u;
      return count;
    };
    // The first question waits until both listings of the twice-listed image
    // have their file written ahead.
    const int keysBefore = console.keysRead;
    std::size_t aheadAtQuestion = 0;
    console.beforeKey = [&] {
      // The key being asked for is already counted when the hook runs, so the first question sees
      // keysBefore + 1. The second question passes without waiting.
      if (console.keysRead != keysBefore + 1) return;
      // Limited to 10000 waits of at least a millisecond each, so a run that never writes ahead
      // fails at the check below instead of hanging.
      for (int wait = 0; wait < 10000 && writtenAhead() < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      aheadAtQuestion = writtenAhead();
    };
    // The first key is for held and the second for the repeated entry.
    console.PressKeys(std::string("y") + c.answer);
    Run({held, twice, twice}, 3);
    ASSERT_EQ(aheadAtQuestion, 2u);
    EXPECT_EQ(console.keysRead, keysBefore + 2);
    EXPECT_EQ(Bytes(wal).size(), 440u);
    // Each round adds two pictures and two textures, whichever answer is given.
    EXPECT_EQ(files.Paths().size(), 4 * (i + 1)) << "no temporary file left";
    std::vector<std::string> placed;
    for (const std::string& step : files.durability) {
      if (step.starts_with("move ") || step.starts_with("replace ")) placed.push_back(step.substr(0, step.find(' ')));
    }
    // The held texture replaces its old file, then the first listing moves to a path that is still
    // free. A third step appears only after Yes, when the second listing replaces what the first
    // one made.
    EXPECT_EQ(placed, c.replaced ? (std::vector<std::string>{"replace", "move", "replace"})
                                 : (std::vector<std::string>{"replace", "move"}));
    for (const std::string& step : files.durability) EXPECT_FALSE(step.starts_with("flush ")) << step;
  }
}

TEST_F(ConvertImagesTest, TakesTheAlphaThresholdFromTheOptions) {
  // Alpha goes up to 255, so a threshold of 256 lies above even an opaque pixel, and the whole
  // picture becomes transparent, including its smaller levels.
  options.alphaThreshold = 256;
  Run({AddImage("clear.png", 16, 16)});
  const auto bytes = Bytes(dir.File("clear.wal"));
  ASSERT_EQ(bytes.size(), 440u);
  for (std::size_t i = wal_layout::kHeaderSize; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], kTransparentIndex);
}

// A list long enough gets a table built for the run, a shorter one the search.
TEST_F(ConvertImagesTest, ATableBuiltForALongListGivesTheBytesOfTheSearch) {
  palette.colors.clear();
  // The product wraps at 32 bits, which is well defined for unsigned values, and then >> binds
  // before &, and & before |. For i = 1 the product is 0x9E3779B1, so the colour is 0xFF9E3779.
  // The scattered colours give a wrong table entry a good chance to show.
  for (std::uint32_t i = 0; i < 256; ++i) palette.colors.push_back(0xFF000000 | (i * 2654435761u >> 8 & 0xFFFFFF));
  const std::string path = dir.File("many.png");
  std::vector<std::uint8_t> encoded =
      testing::EncodeImage(ImageFormat::kPng, MakePicture(64, 64, [](int x, int y) {
                             // x and y stop at 63, so each channel reaches at most 63 * 4 = 252
                             // and cannot spill into the next one.
                             return 0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 |
                                    static_cast<std::uint32_t>(y * 4) << 8 | static_cast<std::uint32_t>((x ^ y) * 4);
                           }));
  ASSERT_FALSE(encoded.empty());
  files.AddFile(path, std::move(encoded));
  const std::string wal = dir.File("many.wal");
  Run({path});
  const auto searched = Bytes(wal);
  ASSERT_EQ(searched.size(), 100u + 4096 + 1024 + 256 + 64);
  options.switches = SwitchReplace;
  // The same picture listed kTablePaysFrom times, just enough for the table. SwitchReplace avoids
  // questions, and every listing rewrites the same file, so the last one is what gets compared
  // with the searched result.
  Run(SourceList(kTablePaysFrom, path), 4);
  EXPECT_TRUE(Bytes(wal) == searched);
}

// With room for less than one image, the workers take the images one at a
// time, and the lines and textures are those of one thread.
TEST_F(ConvertImagesTest, AMemoryBudgetSmallerThanAnImageChangesNothingTheUserSees) {
  SourceList sources;
  for (int i = 0; i < 20; ++i) {
    // Widths cycle through 16, 32 and 64 so that the pictures need different amounts of memory,
    // and the broken entry checks that a failed read does not stall the ones waiting behind it.
    sources.push_back(i == 7 ? AddBroken("b.png") : AddImage(std::to_string(i) + ".png", 16 << (i % 3), 16));
  }
  Run(sources);
  const std::vector<std::string> lines = Lines();
  std::vector<std::vector<std::uint8_t>> textures;
  for (const std::string& source : sources) textures.push_back(Bytes(WalPathFor(source)));
  options.switches = SwitchReplace;
  // The last argument is the memory budget. At 1 no image fits, so the run must still let one
  // through at a time or it would never end.
  ConvertImages(console, files, sources, palette, options, 4, 1);
  const std::vector<std::string> all = Lines();
  // The console was not cleared, so it holds both runs. The length has to be right before the
  // second half is cut out below.
  ASSERT_EQ(all.size(), 2 * lines.size());
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(lines.size()), all.end()), lines);
  for (std::size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(Bytes(WalPathFor(sources[i])), textures[i]) << i;
}

TEST_F(ConvertImagesTest, WorkersDoNotRunAheadWithoutLimitWhileAQuestionWaits) {
  constexpr unsigned kThreads = 3;
  // The entry at the question, and the look-ahead beyond it.
  const std::size_t bound = 1 + LookAhead(kThreads);
  SourceList sources;
  const auto name = [](std::size_t i, const char* extension) { return std::to_string(i) + extension; };
  // Four times the allowed number, so workers without a limit would have plenty left to read and
  // would go past the bound.
  for (std::size_t i = 0; i < 4 * bound; ++i) sources.push_back(AddImage(name(i, ".png"), 16, 16));
  AddOldTexture(dir.File(name(0, ".wal")));
  const auto imagesRead = [&] {
    std::size_t count = 0;
    for (const std::string& path : files.PathsRead()) count += path.ends_with(".png") ? 1u : 0u;
    return count;
  };
  // The question waits until every worker waits for room, their reads done,
  // or until an unbounded look-ahead has read every image.
  RestingThreads starter;
  std::size_t readAtQuestion = 0;
  console.beforeKey = [&] {
    // The loop ends on either outcome: all workers resting means the limit held, and all images
    // read means it did not. The second condition keeps a faulty run from waiting here for ever.
    while (!starter.AllWaiting(kThreads) && imagesRead() < sources.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    readAtQuestion = imagesRead();
  };
  console.PressKeys("y");
  ConvertImages(console, files, sources, palette, options, kThreads, kMostImageMemory, starter);
  EXPECT_EQ(console.keysRead, 1);
  // An upper limit and not an exact count, since fewer reads than allowed are no fault.
  EXPECT_LE(readAtQuestion, bound);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // After the answer the resting workers must wake up and finish the list; a texture missing
    // here would mean that some entry was lost while they waited.
    EXPECT_EQ(Bytes(dir.File(name(i, ".wal"))).size(), 440u) << i;
  }
}

}  // namespace
}  // namespace morvex
