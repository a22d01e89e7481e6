// Whole runs under a cap on their address space, as a system short of memory
// gives them: what the run can do without is done without, and what it cannot
// go on without ends it with a message instead of an abort.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run/exit_status.h"
#include "run/program.h"
#include "support/bsp_writer.h"
#include "support/image_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/image_library.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEX_ADDRESS_SANITIZER 1
#endif
#endif

namespace morvex {
namespace {

using testing::BinaryRun;
using testing::ImageFormat;
using testing::MakePicture;
using testing::RunBinary;
using testing::SaveImage;
using testing::TempDir;

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Finer than the 16 MiB of a colour table, so that the least limit under which a
// run converts leaves no room for one.
constexpr std::size_t kStep = 2 * kMiB;

bool Converted(const BinaryRun& run) { return run.output.find("Writing in/a.wal...\n") != std::string::npos; }

class MemoryLimit : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(MORVEX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer maps far more address space than these limits allow";
#endif
    std::string palette;
    for (int i = 0; i < 256; ++i) palette.append(3, static_cast<char>(i));
    dir.Write("grey.act", palette);
    dir.MakeFolder("in");
    ASSERT_TRUE(SaveImage(dir.File("in/a.tga"), ImageFormat::kTarga, MakePicture(16, 16, [](int x, int y) {
                            return 0xFF000000u | static_cast<std::uint32_t>(x * 16 + y);
                          })));
  }

  // The least limit, in steps from far too little, under which a run without a
  // table converts; the runs under less are kept in `refused`.
  std::size_t LeastLimit() {
    for (std::size_t limit = 4 * kMiB; limit <= 512 * kMiB; limit += kStep) {
      BinaryRun run = RunBinary({"-PAL", "grey", "-F", "in"}, dir.path(), "", {}, limit);
      if (run.status == 0 && Converted(run)) {
        texture = dir.Read("in/a.wal");
        std::filesystem::remove(dir.File("in/a.wal"));
        return limit;
      }
      refused.push_back(std::move(run));
    }
    return 0;
  }

  const ImageLibrary library;
  const TempDir dir;
  std::vector<BinaryRun> refused;
  std::string texture;  // as the run without a table wrote it
};

TEST_F(MemoryLimit, ConvertsWithoutATableWhenItsMemoryIsRefused) {
  const std::size_t limit = LeastLimit();
  ASSERT_NE(limit, 0u);

  // One step more than the least still leaves no room for the table, built or loaded.
  for (const std::string progress : {"Initializing conversion table...\n", "Loading conversion table...\n"}) {
    SCOPED_TRACE(progress);
    const auto run = RunBinary({"-PAL", "grey", "-F", "in", "-LU", "q2"}, dir.path(), "", {}, limit + kStep);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.output.find(progress + "Writing in/a.wal...\nConverted 1 file(s) in "), std::string::npos)
        << run.output;
    EXPECT_EQ(dir.Read("in/a.wal"), texture);
    std::filesystem::remove(dir.File("in/a.wal"));
    // For the next round, a table stored by a run that had memory enough.
    ASSERT_EQ(RunBinary({"-PAL", "grey", "-F", "empty", "-LU", "q2"}, dir.path()).status, 5);
  }
}

TEST_F(MemoryLimit, EndsWithAMessageWhenTheRunCannotGoOn) {
  ASSERT_NE(LeastLimit(), 0u);
  int reported = 0;
  for (const BinaryRun& run : refused) {
    // Runs refused before the program's own code started are not its business.
    if (run.output.find("MORVEX") == std::string::npos) continue;
    SCOPED_TRACE(run.output);
    EXPECT_NE(run.status, -1) << "a run that started ends by itself, not by a signal";
    if (run.output.ends_with("\nOut of memory\n")) {
      EXPECT_EQ(run.status, kOutOfMemoryStatus);
      ++reported;
    }
  }
  EXPECT_GT(reported, 0);
}

// Under a cap that leaves room for a few large images at a time, seven threads
// convert every image, small and large, in every run: what one thread may take
// is counted before the images get theirs, and an image refused memory while
// others held theirs is tried again alone.
TEST_F(MemoryLimit, ConvertsEveryValidImageWithSeveralThreadsInEveryRun) {
  const std::size_t limit = LeastLimit();
  ASSERT_NE(limit, 0u);
  std::uint32_t seed = 1;
  const auto noise = [&seed](int, int) {
    seed = seed * 1664525u + 1013904223u;
    return 0xFF000000u | seed >> 8;
  };
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(SaveImage(dir.File("in/large" + std::to_string(i) + ".png"), ImageFormat::kPng,
                          MakePicture(2048, 2048, noise)));
  }
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(
        SaveImage(dir.File("in/small" + std::to_string(i) + ".png"), ImageFormat::kPng, MakePicture(64, 64, noise)));
  }
  std::string first;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const auto converted =
        RunBinary({"-PAL", "grey", "-F", "in", "-R"}, dir.path(), "", {"MORVEX_THREADS=7"}, limit + 256 * kMiB);
    EXPECT_EQ(converted.status, 0) << converted.output;
    EXPECT_EQ(converted.output.find("!"), std::string::npos) << converted.output;
    const std::string lines = converted.output.substr(0, converted.output.rfind("Converted 21 file(s) in "));
    if (run == 0) first = lines;
    EXPECT_EQ(lines, first);
  }
  EXPECT_NE(first.find("Writing in/large3.wal...\n"), std::string::npos) << first;
}

// Under less than one large image needs, with several threads, the large ones
// are each reported once, the same in every run, the small ones converted, and
// the run ends as one that ran out of memory.
TEST_F(MemoryLimit, ReportsAnImageThatCannotFitAloneAndEndsShortOfMemory) {
  const std::size_t limit = LeastLimit();
  ASSERT_NE(limit, 0u);
  ASSERT_TRUE(SaveImage(dir.File("in/large.png"), ImageFormat::kPng, MakePicture(4096, 4096, [](int x, int y) {
                          return 0xFF000000u | static_cast<std::uint32_t>(x * 31 + y * 17);
                        })));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto shortRun =
        RunBinary({"-PAL", "grey", "-F", "in", "-R"}, dir.path(), "", {"MORVEX_THREADS=4"}, limit + 48 * kMiB);
    EXPECT_EQ(shortRun.status, kOutOfMemoryStatus) << shortRun.output;
    EXPECT_NE(shortRun.output.find("Writing in/a.wal...\nin/large.png: not enough memory!\nConverted 2 file(s) in "),
              std::string::npos)
        << shortRun.output;
  }
}

// Only the texture lump of a map is read, so a sparse map whose every lump claims
// the whole file costs what the file holds, not nineteen times that.
TEST_F(MemoryLimit, LoadsAMapWhoseLumpsEachCoverTheWholeFile) {
  const std::size_t limit = LeastLimit();
  ASSERT_NE(limit, 0u);
  constexpr std::int32_t kMapSize = 16 << 20;
  testing::BspDirectory directory;
  directory.fill({0, kMapSize});
  std::vector<std::uint8_t> map = testing::BspHeader(directory);
  const std::vector<std::uint8_t> record = testing::TexInfoRecord("a");
  map.resize(3 * record.size());
  map.insert(map.end(), record.begin(), record.end());
  dir.Write("sparse.bsp", std::string(map.begin(), map.end()));
  std::filesystem::resize_file(dir.File("sparse.bsp"), kMapSize);

  const auto run =
      RunBinary({"-PAL", "grey", "-F", "in", "-S", "sparse.bsp"}, dir.path(), "", {}, limit + 4 * kMapSize);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Loading \"sparse.bsp\"...\nin/: no image found (tried .tga, .png, .jpg, .jpeg, .bmp, .pcx "
                            "and .gif, in any letter case)\nWriting in/a.wal...\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(dir.Read("in/a.wal"), texture);
}

// A damaged texture kept in place may claim any size the reader takes: the page
// draws none of its levels past 4096 pixels a side and reads nothing of them,
// so the run with its page fits in a bounded memory whatever the file claims.
TEST_F(MemoryLimit, WritesThePageOfATextureThatClaimsTheLargestSize) {
  const std::size_t limit = LeastLimit();
  ASSERT_NE(limit, 0u);
  constexpr std::uint32_t kSide = 1 << 14;
  std::vector<std::uint8_t> header(100, 0);
  const auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(32, kSide);
  put(36, kSide);
  std::uint64_t offset = 100;
  for (unsigned level = 0; level < 4; ++level) {
    put(40 + 4 * level, static_cast<std::uint32_t>(offset));
    offset += std::uint64_t{kSide >> level} * (kSide >> level);
  }
  dir.Write("in/a.wal", std::string(header.begin(), header.end()));
  // Sparse: the 340 MiB of levels take no room on the disk.
  std::filesystem::resize_file(dir.File("in/a.wal"), offset);

  const auto run =
      RunBinary({"-PAL", "grey", "-F", "in", "-SKip", "-PV", "page.html"}, dir.path(), "", {}, limit + 256 * kMiB);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string page = dir.Read("page.html");
  EXPECT_NE(page.find("level 0: 16384 \u00d7 16384, not drawn"), std::string::npos) << run.output;
  EXPECT_NE(page.find("level 1: 8192 \u00d7 8192, not drawn"), std::string::npos);
  EXPECT_NE(page.find("level 2: 4096 \u00d7 4096, shown \u00d72"), std::string::npos);
}

}  // namespace
}  // namespace morvex
