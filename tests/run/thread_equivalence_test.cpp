// The same trees converted with one thread and with several: the transcript,
// the questions and their answers, the files and the exit status must not differ.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "support/bsp_writer.h"
#include "support/image_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/image_library.h"

namespace morvex {
namespace {

using testing::ImageFormat;
using testing::MakePicture;
using testing::SaveImage;
using testing::TempDir;

// Each call gets its own seed, so pictures of the same size still differ and a result that ended
// up under another item's name would show in the bytes of the files.
void SaveShaded(const TempDir& dir, const std::string& name, ImageFormat format, int width, int height,
                std::uint32_t seed) {
  const auto path = dir.File(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(SaveImage(path, format,
                        MakePicture(width, height,
                                    [seed](int x, int y) {
                                      // The unsigned products wrap at 32 bits, which is well
                                      // defined and gives the same picture every time. With seed
                                      // 2, the pixel at (1, 0) has u = 14; the product wraps to
                                      // 2802362286, and shifted by 8 it gives the colour 0xA708A7
                                      // under a full alpha. The pixel at (0, 0) is black for every
                                      // seed.
                                      const auto u = static_cast<std::uint32_t>(x * 7 + y * 13) * seed;
                                      return 0xFF000000u | (u * 2654435761u >> 8 & 0xFFFFFFu);
                                    })))
      << name;
}

// Every image kind the loop tells apart, folders deep, with textures already
// there (one of them written by an earlier entry of the same run: the two
// "dup" images share their texture) and animation frames.
void BuildTree(const TempDir& dir) {
  std::string palette;
  for (int i = 0; i < 256; ++i) palette += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
  dir.Write("colors.act", palette);
  std::uint32_t seed = 1;
  for (const char* folder : {"textures/e1u1/", "textures/e1u1/deep/", "textures/e2u1/"}) {
    for (int i = 0; i < 8; ++i) {
      // The kind and the width follow i % 3, the height i % 2: w4 is a PNG of 32 x 16 and w5 a BMP
      // of 64 x 32. All these sizes are powers of two, so none of the 24 images is turned down for
      // its dimensions.
      const std::string stem = std::string(folder) + "w" + std::to_string(i);
      SaveShaded(dir,
                 stem + (i % 3 == 0   ? ".tga"
                         : i % 3 == 1 ? ".png"
                                      : ".bmp"),
                 i % 3 == 0   ? ImageFormat::kTarga
                 : i % 3 == 1 ? ImageFormat::kPng
                              : ImageFormat::kBitmap,
                 16 << (i % 3), 16 << (i % 2), ++seed);
    }
  }
  SaveShaded(dir, "textures/e1u1/+0glow.png", ImageFormat::kPng, 16, 16, ++seed);
  SaveShaded(dir, "textures/e1u1/+1glow.tga", ImageFormat::kTarga, 16, 16, ++seed);
  SaveShaded(dir, "textures/e1u1/+0lone.png", ImageFormat::kPng, 32, 16, ++seed);
  SaveShaded(dir, "textures/e1u1/dup.png", ImageFormat::kPng, 16, 16, ++seed);
  // A different size from dup.png, so the texture left at the end shows which of the two was
  // written last.
  SaveShaded(dir, "textures/e1u1/dup.tga", ImageFormat::kTarga, 32, 32, ++seed);
  SaveShaded(dir, "textures/e1u1/tiny.png", ImageFormat::kPng, 8, 8, ++seed);
  // 48 is not a power of two, which brings out the message that the second case looks for.
  SaveShaded(dir, "textures/e1u1/odd.png", ImageFormat::kPng, 48, 32, ++seed);
  dir.Write("textures/e1u1/noise.png", std::string(300, '\x5a'));
  // These four textures exist before the run, and with dup.wal a run over all folders meets five
  // that are in the way.
  for (const char* kept : {"textures/e1u1/again", "textures/e1u1/kept", "textures/e2u1/third", "textures/e2u1/zlast"}) {
    SaveShaded(dir, std::string(kept) + ".png", ImageFormat::kPng, 16, 16, ++seed);
    dir.Write(std::string(kept) + ".wal", "old texture");
  }
  std::vector<std::uint8_t> texInfo;
  // The map names one texture twice, one that has no image, one animation frame and one whose
  // texture already exists.
  for (const char* name : {"e1u1/w0", "e1u1/+0glow", "e1u1/missing", "e2u1/w3", "e1u1/w0", "e1u1/kept"}) {
    const auto record = testing::TexInfoRecord(name);
    texInfo.insert(texInfo.end(), record.begin(), record.end());
  }
  dir.MakeFolder("maps");
  dir.Write("maps/demo.bsp", testing::BspWithTexInfo(texInfo));
}

struct Outcome {
  std::string transcript;
  int status = -1;
  std::map<std::string, std::string> files;  // every file of the tree by its path, with its bytes
};

// Every call builds a new tree, because a run leaves textures behind that would raise other
// questions in the next. The thread count reaches the program through its environment, so the
// command line is the same for all counts.
Outcome Convert(const std::vector<std::string>& arguments, const std::string& input, const char* threads) {
  const TempDir dir;
  BuildTree(dir);
  const auto run = testing::RunBinary(arguments, dir.path(), input, {std::string("MORVEX_THREADS=") + threads});
  Outcome outcome;
  // The time taken is the one thing that may differ.
  outcome.transcript = std::regex_replace(run.output, std::regex("file\\(s\\) in [^\n]*\n"), "file(s) in T\n");
  outcome.status = run.status;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      // Each run has a temporary folder of its own, so only paths relative to it can be compared
      // between runs.
      const auto path = std::filesystem::relative(entry.path(), dir.path()).string();
      outcome.files[path] = dir.Read(path);
    }
  }
  return outcome;
}

TEST(ThreadEquivalence, SeveralThreadsConvertExactlyAsOne) {
  const ImageLibrary library;
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;  // the answers to the questions, in order
    const char* expectedLine;
  } cases[] = {
      {"a tree with questions",
       {"-PAL", "colors", "-F", "textures", "-SubFolders"},
       "nyna",
       "\"textures/e1u1/dup.wal\" already exists, replace? [Yes/No/Always/Skip all]"},
      {"a tree with questions left unanswered",
       {"-PAL", "colors", "-F", "textures", "-SubFolders", "-SetAlpha", "100"},
       "y",
       "textures/e1u1/odd.png: image dimensions not a power of two!\n"},
      {"a map",
       {"-PAL", "colors", "-F", "textures", "-S", "maps/demo.bsp"},
       "a",
       "textures/e1u1/missing: no image found (tried .tga, .png, .jpg, .jpeg, .bmp, .pcx and .gif, in any letter "
       "case)\n"},
      {"a table built for the run",
       {"-PAL", "colors", "-F", "textures/e1u1", "-LU", "textures/e1u1/+1glow", "-R"},
       "",
       "Next frame: e1u1/+1glow\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome one = Convert(c.arguments, c.input, "1");
    EXPECT_NE(one.transcript.find(c.expectedLine), std::string::npos) << one.transcript;
    for (const char* threads : {"2", "7"}) {
      SCOPED_TRACE(threads);
      const Outcome several = Convert(c.arguments, c.input, threads);
      EXPECT_EQ(several.transcript, one.transcript);
      EXPECT_EQ(several.status, one.status);
      EXPECT_TRUE(several.files == one.files);
    }
  }
}

}  // namespace
}  // namespace morvex
