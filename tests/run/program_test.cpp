#include "run/program.h"

#include <gtest/gtest.h>

#include "cmdline/program_state.h"
#include "color/palette.h"
#include "image/pixel_image.h"
#include "platform/platform.h"
#include "run/exit_status.h"
#include "wal/wal_reader.h"
#include "wal/wal_writer.h"
#include "support/fake_clock.h"
#include "support/image_files.h"
#include "support/memory_file_system.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::BinaryRun;
using testing::FakeClock;
using testing::MemoryFileSystem;
using testing::RunBinary;
using testing::TempDir;
using testing::TestConsole;

// RunInMemory finds the end of the banner by this sentence, so new wording in the program's banner
// has to be repeated here.
constexpr char kBannerEnd[] = " One hundred bucks to whoever recognize the layout I'm shamelessly ripping off.\n";

struct InMemoryRun {
  std::string text;  // what followed the banner
  int status;
  int waits;
};

InMemoryRun RunInMemory(MemoryFileSystem& files, std::vector<std::string> arguments) {
  TestConsole console;
  FakeClock clock;
  Platform platform{console, files, clock};
  ProgramState state;
  // RunProgram expects the program's own name first, as main receives it. The vector is taken by
  // value, so the caller's list stays as it was.
  arguments.insert(arguments.begin(), "morvex");
  const int status = RunProgram(platform, state, arguments);
  const size_t end = console.text.find(kBannerEnd);
  EXPECT_NE(end, std::string::npos) << "the banner comes first";
  // sizeof counts the terminating zero of the literal, hence the 1 taken off. The 81 skips one
  // more line.
  const size_t after = end + sizeof kBannerEnd - 1 + 81;  // the closing rule and its line end
  // Without a banner, end is npos and the sum wraps round to a small offset. The std::min keeps
  // substr from throwing when the text is shorter than that, so the test goes on and reports what
  // it got.
  return {console.text.substr(std::min(after, console.text.size())), status, console.waits};
}

TEST(RunProgram, EndsEachEarlyRunWithItsMessageAndStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    size_t paletteSize;  // 0: no palette file
    const char* text;
    int status;
  };
  const std::string header = ":: Parsing command line parameters\n";
  // The palette is named "q2" while the file is q2.act, so these runs also depend on the extension
  // being supplied. A palette holds 256 colours of 3 bytes, 768 in all, and 767 is the nearest
  // size that must be refused. An unknown argument ends the run with its message but still with
  // status 0.
  const Case cases[] = {
      {"unknown argument", {"-x"}, 768, "   Argument unknown: \"-x\"\n", 0},
      {"value out of range",
       {"-SetAlpha", "300", "-PAL", "q2"},
       768,
       "-SetAlpha: <Threshold> must be a value between 0 and 256 (included)\n",
       1},
      {"no palette option", {"-F", "textures"}, 768, "Palette file not found or unspecified\n", 1},
      {"missing palette", {"-PAL", "absent"}, 768, "Palette file not found or unspecified\n", 1},
      {"palette of 767 bytes", {"-PAL", "q2"}, 767, "Specified palette is not an .ACT file\n", 4},
      {"empty folder", {"-PAL", "q2", "-F", "textures"}, 768, "No image found\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.AddFolder("textures");
    files.AddFile("textures/notes.txt", "not an image");
    // A folder with an image's extension: the last case still has to end with "No image found", so
    // a matching name alone must not count as an image.
    files.AddFolder("textures/sub.png");
    files.AddFile("q2.act", std::vector<std::uint8_t>(c.paletteSize));
    const InMemoryRun run = RunInMemory(files, c.arguments);
    EXPECT_EQ(run.text, header + c.text);
    EXPECT_EQ(run.status, c.status);
  }
}

// The folders that gained or replaced a file are flushed once each, after the
// last file is in place: the textures' folders, and the table's when the run
// ends without images.
TEST(RunProgram, FlushesEachFolderItWroteToOnceAtTheEnd) {
  const auto png = testing::EncodeImage(testing::ImageFormat::kPng,
                                        testing::MakePicture(16, 16, [](int, int) { return 0xFF808080u; }));
  MemoryFileSystem files;
  files.AddFile("q2.act", std::vector<std::uint8_t>(768));
  for (const char* path : {"textures/a/one.png", "textures/a/two.png", "textures/b/three.png"})
    files.AddFile(path, png);
  files.AddFile("textures/a/two.wal", "old");
  files.AddFolder("empty");
  const InMemoryRun textures = RunInMemory(files, {"-PAL", "q2", "-F", "textures", "-SubFolders", "-Replace"});
  EXPECT_EQ(textures.status, 0) << textures.text;
  EXPECT_EQ(files.durability, (std::vector<std::string>{"move textures/a/one.wal.tmp1 textures/a/one.wal",
                                                        "replace textures/a/two.wal.tmp2 textures/a/two.wal",
                                                        "move textures/b/three.wal.tmp3 textures/b/three.wal",
                                                        "flush folder textures/a", "flush folder textures/b"}));

  files.durability.clear();
  const InMemoryRun table = RunInMemory(files, {"-PAL", "q2", "-F", "empty", "-LU", "q2.dat"});
  EXPECT_EQ(table.status, 5) << table.text;
  EXPECT_EQ(files.durability, (std::vector<std::string>{"move q2.dat.tmp4 q2.dat", "flush folder "}));
}

// Textures and tables are build products: a later run makes them again from
// the same inputs and writes again what a power cut left empty, cut or zeroed.
// So only a texture that carries what its old file alone held (surface values
// no sidecar gives, not all zero, or a next frame) is flushed before it
// replaces that file; each changed folder is flushed once at the end.
TEST(RunProgram, FlushesOnlyWhatNoLaterRunCouldMakeAgain) {
  const auto png = testing::EncodeImage(testing::ImageFormat::kPng,
                                        testing::MakePicture(16, 16, [](int, int) { return 0xFF808080u; }));
  const auto oldWal = [](const SurfaceHeader& surface, std::string_view next = "") {
    Palette palette;
    palette.colors.assign(256, 0xFF000000u);
    PixelImage image{16, 16, {}};
    image.pixels.assign(256, 0xFF000000u);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(BuildWal(image, "old", next, palette, 0, bytes, surface));
    return bytes;
  };
  MemoryFileSystem files;
  files.AddFile("q2.act", std::vector<std::uint8_t>(768));
  const char* const stems[] = {"new", "plain", "zeros", "flagged", "lit", "sided", "chained"};
  for (const char* stem : stems) files.AddFile("t/" + std::string(stem) + ".png", png);
  files.AddFile("t/plain.wal", oldWal({}));
  files.AddFile("t/zeros.wal", std::vector<std::uint8_t>(440));
  files.AddFile("t/flagged.wal", oldWal({0x10, 0, 0}));
  // The sidecar gives the flags, not the value the old file holds.
  files.AddFile("t/lit.wal", oldWal({0x1, 0, 300}));
  files.AddFile("t/lit.wal_json", R"({"flags": 1})");
  // The sidecar gives every value the old file holds.
  files.AddFile("t/sided.wal", oldWal({0x10, 0x20, 5}));
  files.AddFile("t/sided.wal_json", R"({"flags": 0, "contents": 0, "value": 0})");
  files.AddFile("t/chained.wal", oldWal({}, "t/other"));
  const InMemoryRun run = RunInMemory(files, {"-PAL", "q2", "-F", "t", "-LU", "q2.dat", "-Replace"});
  EXPECT_EQ(run.status, 0) << run.text;
  std::vector<std::string> flushed;
  for (const std::string& step : files.durability) {
    if (step.starts_with("flush ")) flushed.push_back(step.substr(6, step.find(".tmp") - 6));
  }
  EXPECT_EQ(flushed, (std::vector<std::string>{"t/chained.wal", "t/flagged.wal", "t/lit.wal", "folder ", "folder t"}))
      << ::testing::PrintToString(files.durability);
  for (const char* stem : stems) {
    WalContents wal;
    EXPECT_EQ(ReadWalHeader(files.Get("t/" + std::string(stem) + ".wal")->bytes, wal), WalReadResult::kRead) << stem;
  }
}

TEST(RunProgram, EndsAnUpdateRunsReportWithTheTexturesUpToDate) {
  const auto picture = [](std::uint32_t color) {
    return testing::EncodeImage(testing::ImageFormat::kPng,
                                testing::MakePicture(16, 16, [=](int, int) { return color; }));
  };
  MemoryFileSystem files;
  std::vector<std::uint8_t> greys(768);
  for (std::size_t i = 0; i < greys.size(); ++i) greys[i] = static_cast<std::uint8_t>(i / 3);
  files.AddFile("q2.act", greys);
  for (const char* path : {"textures/a.png", "textures/b.png", "textures/c.png"})
    files.AddFile(path, picture(0xFF000000));
  const std::vector<std::string> update = {"-PAL", "q2", "-F", "textures", "-U"};
  const std::string echo = ":: Parsing command line parameters\n:: OPTIONS\n   Overwrite only out-of-date files\n";
  EXPECT_EQ(RunInMemory(files, update).text, echo +
                                                 "Writing textures/a.wal...\nWriting textures/b.wal...\n"
                                                 "Writing textures/c.wal...\nConverted 3 file(s) in 0s\n");
  EXPECT_EQ(RunInMemory(files, update).text, echo + "Converted 3 file(s) in 0s, 3 up to date\n");
  files.AddFile("textures/b.png", picture(0xFFFFFFFF));
  EXPECT_EQ(RunInMemory(files, update).text,
            echo + "Writing textures/b.wal...\nConverted 3 file(s) in 0s, 2 up to date\n");
}

TEST(RunProgram, WarnsOfAnAnimationThatNeverReturnsBeforeTheReport) {
  MemoryFileSystem files;
  files.AddFile("q2.act", std::vector<std::uint8_t>(768));
  const auto png = testing::EncodeImage(testing::ImageFormat::kPng,
                                        testing::MakePicture(16, 16, [](int, int) { return 0xFF808080u; }));
  for (const char* name : {"a", "b"}) {
    files.AddFile("textures/" + std::string(name) + ".png", png);
    files.AddFile("textures/" + std::string(name) + ".wal_json", R"({"animation": "b"})");
  }
  EXPECT_EQ(RunInMemory(files, {"-PAL", "q2", "-F", "textures"}).text,
            ":: Parsing command line parameters\n"
            "Writing textures/a.wal...\nNext frame: b\nWriting textures/b.wal...\nNext frame: b\n"
            "a: animation never returns: a -> b -> b\n"
            "Converted 2 file(s) in 0s\n");
}

TEST(RunProgram, ShowsTheUsageSheetForAnEmptyCommandLine) {
  MemoryFileSystem files;
  const InMemoryRun run = RunInMemory(files, {});
  // Searching backwards from position 0 can match only at the start, so this tests that the sheet
  // comes directly after the banner.
  EXPECT_EQ(run.text.rfind("Syntax: MORVEX.EXE [Commands]\n", 0), 0u);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.waits, 1);
}

// Memory may run out halfway through a question, in another colour.
TEST(ReportOutOfMemory, SaysSoOnALineOfItsOwnInTheUsualColour) {
  TestConsole console;
  // White is set so that a return to the usual colour can be seen, and the text below stops in
  // mid-line so that a line break is needed. That break is still written in white, which is why
  // the light grey text is the message alone.
  console.SetColor(kColorWhite);
  console.Write("\"x.wal\" already exists, replace?");
  EXPECT_EQ(ReportOutOfMemory(console), kOutOfMemoryStatus);
  EXPECT_EQ(console.text, "\"x.wal\" already exists, replace?\nOut of memory\n");
  EXPECT_EQ(console.TextInColor(kColorLightGrey), "Out of memory\n");
  EXPECT_EQ(console.Color(), kColorLightGrey);
}

// The built program itself, with standard input that is not a terminal.
TEST(RunProgram, WritesThePreviewPageAfterTheConversions) {
  struct Case {
    const char* name;
    bool pageWritable;
  } cases[] = {{"written", true}, {"refused", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.AddFile("q2.act", std::vector<std::uint8_t>(768));
    files.AddFile("textures/small.tga", std::vector<std::uint8_t>{0});
    if (!c.pageWritable) files.failOpen.insert("page.html");
    const InMemoryRun run = RunInMemory(files, {"-PAL", "q2", "-F", "textures", "-PV", "page.html"});
    const std::string expected =
        ":: Parsing command line parameters\n"
        "textures/small.tga: unable to read!\n"
        "Writing page.html...\n" +
        std::string(c.pageWritable ? "" : "page.html: unable to write!\n") + "Converted 1 file(s) in 0s\n";
    EXPECT_EQ(run.text, expected);
    EXPECT_EQ(run.status, 0) << "the page leaves the status as it was";
    ASSERT_EQ(files.Exists("page.html"), c.pageWritable);
    EXPECT_EQ(files.Paths().size(), c.pageWritable ? 3u : 2u) << "no temporary file left";
    if (c.pageWritable) {
      const std::vector<std::uint8_t>& page = files.Get("page.html")->bytes;
      EXPECT_NE(std::string(page.begin(), page.end())
                    .find("<li><span class=\"file\">textures/small.tga</span>: <span class=\"none\">unable to read! "
                          "(not an image of a known format)</span>"),
                std::string::npos);
    }
  }
}

// Starts the real executable with its output captured, which covers what the in-memory runs
// bypass: the native console, the native files and the exit status as the system reports it.
TEST(MorvexBinary, RunsWithoutATerminal) {
  TempDir dir;
  dir.Write("good.act", std::string(768, '\x10'));
  dir.Write("short.act", std::string(100, '\x10'));
  dir.MakeFolder("empty");

  const BinaryRun usage = RunBinary({}, dir.path());
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.output.find("   -Source <File>          Source .BSP\n"), std::string::npos);
  EXPECT_EQ(usage.output.find('\x1b'), std::string::npos) << "no escape sequence into a pipe";

  const struct {
    std::vector<std::string> arguments;
    const char* lastLine;
    int status;
  } cases[] = {
      {{"-bogus"}, "   Argument unknown: \"-bogus\"\n", 0},
      {{"-PAL", "missing"}, "Palette file not found or unspecified\n", 1},
      {{"-PAL", "short"}, "Specified palette is not an .ACT file\n", 4},
      {{"-PAL", "good", "-F", "empty"}, "No image found\n", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastLine);
    const BinaryRun run = RunBinary(c.arguments, dir.path());
    EXPECT_EQ(run.status, c.status);
    // Only the end is compared, because the banner and the parsing line come before it in the same
    // output.
    EXPECT_TRUE(run.output.ends_with(c.lastLine)) << run.output;
  }
}

}  // namespace
}  // namespace morvex
