/*
 * Checks which animation chains are reported after a conversion run over files held in memory.
 * Each test first places images, sidecars and finished textures, then converts the images and
 * compares the exact warning lines. The helpers fill one shared file system and source list, so
 * everything has to be added, and the options set, before Warnings() runs.
 */
#include "run/animation_chains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/run_options.h"
#include "color/palette.h"
#include "image/pixel_image.h"
#include "support/image_files.h"
#include "support/image_library.h"
#include "support/memory_file_system.h"
#include "support/test_console.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;
using testing::TestConsole;

constexpr char kFolder[] = "base/textures/e1u1/";

class AnimationChainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entry i holds i in bits 16 to 23, so the pictures' 0xFF400000 is exactly entry 64.
    for (std::uint32_t i = 0; i < 256; ++i) palette.colors.push_back(0xFF000000 | i << 16);
  }
  // An image and, when `next` is given, its sidecar naming that next frame.
  void AddImage(const std::string& stem, const char* next = nullptr, int side = 16) {
    // The order of the AddImage calls is the order in which the tests expect the warnings.
    sources.push_back(kFolder + stem + ".png");
    files.AddFile(sources.back(),
                  testing::EncodeImage(testing::ImageFormat::kPng,
                                       testing::MakePicture(side, side, [](int, int) { return 0xFF400000u; })));
    // The name goes into the JSON unescaped, so it must hold no quote or backslash. Unlike the
    // stem, it carries its folder: "e1u1/lava2", not "lava2".
    if (next != nullptr) files.AddFile(kFolder + stem + ".wal_json", std::string(R"({"animation": ")") + next + "\"}");
  }
  // A texture on disk that no image of the run gives.
  void AddTexture(const std::string& stem, const char* next) {
    PixelImage image{16, 16, {}};
    image.pixels.assign(256, 0xFF000000u);
    std::vector<std::uint8_t> bytes;
    // A failed ASSERT leaves only this helper; the test itself runs on without the file.
    ASSERT_TRUE(BuildWal(image, "e1u1/" + stem, next, palette, 0, bytes));
    files.AddFile(kFolder + stem + ".wal", bytes);
  }
  std::vector<std::string> Warnings() {
    // The conversion prints to a console of its own, which keeps its lines out of the result.
    TestConsole run;
    const std::vector<EntryOutcome> outcomes = ConvertImages(run, files, sources, palette, options, 2);
    TestConsole console;
    ReportAnimationChains(console, files, outcomes);
    return console.Lines();
  }

  ImageLibrary library;
  MemoryFileSystem files;
  Palette palette;
  RunOptions options;
  SourceList sources;
};

TEST_F(AnimationChainsTest, WarnsOfEachChainThatNeverComesBack) {
  AddImage("lava1", "e1u1/lava2");
  AddImage("lava2", "e1u1/lava3");
  // lava2 and lava3 lead back to themselves and are not reported; lava1 enters their loop but is
  // never reached again.
  AddImage("lava3", "e1u1/lava2");
  AddImage("gap", "e1u1/missing");
  AddImage("refused", "e1u1/tiny");
  AddImage("tiny", "e1u1/refused", 8);
  AddImage("viadisk", "e1u1/old");
  AddTexture("old", "e1u1/viadisk");
  AddImage("ends", "e1u1/last");
  AddTexture("last", "");
  AddImage("cut", "e1u1/zeros");
  // The file exists, yet 440 zero bytes are expected to count as no texture.
  files.AddFile(std::string(kFolder) + "zeros.wal", std::vector<std::uint8_t>(440));
  AddImage("+0glow");
  AddImage("+1glow");
  AddImage("+0lone");
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "e1u1/lava1: animation never returns: e1u1/lava1 -> e1u1/lava2 -> e1u1/lava3 -> e1u1/lava2",
                            "e1u1/gap: next frame e1u1/missing has no texture: e1u1/gap -> e1u1/missing",
                            "e1u1/refused: next frame e1u1/tiny has no texture: e1u1/refused -> e1u1/tiny",
                            "e1u1/cut: next frame e1u1/zeros has no texture: e1u1/cut -> e1u1/zeros",
                        }));
}

// What the run knows of a texture it kept (the answer No) serves the chains
// through it, and a texture that was not written starts none.
TEST_F(AnimationChainsTest, FollowsTexturesTheRunKeptAndStartsOnlyFromThoseItMade) {
  AddImage("a", "e1u1/b");
  AddImage("b", "e1u1/c");
  // Followed by the files, a -> b -> a closes; by the sidecars, a -> b -> c -> b would never
  // return to a.
  AddTexture("b", "e1u1/a");
  AddImage("c", "e1u1/b");
  AddTexture("c", "e1u1/a");
  options.switches = SwitchSkip;
  EXPECT_EQ(Warnings(), std::vector<std::string>{}) << "b keeps its file, which leads back to a, not its sidecar's c";
}

}  // namespace
}  // namespace morvex
