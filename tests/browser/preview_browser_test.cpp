// The bundled example's preview page as Chromium draws it, compared with the
// example's textures: every level of every texture must appear, at its size and
// enlarged, in exactly the palette's colours with every enlarged pixel a crisp
// square, and index 255 as the checkerboard's greys. Skipped (status 77) where
// Chromium is not installed.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "color/palette.h"
#include "support/image_library.h"
#include "platform/native_file_system.h"
#include "preview/preview_page.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "wal/mip_levels.h"
#include "wal/wal_reader.h"

namespace morvex {
namespace {

using testing::RunBinary;
using testing::TempDir;

constexpr int kSkipped = 77;
constexpr unsigned kWindowWidth = 1280;
constexpr unsigned kWindowHeight = 2400;
constexpr std::uint32_t kCheckerDark = 0x999999;
constexpr std::uint32_t kCheckerLight = 0xDDDDDD;

bool HaveChromium() { return std::system("command -v chromium > /dev/null 2>&1") == 0; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A screenshot of `page` at a fixed window size, without the user's profile,
// the network's services or the GPU.
bool Screenshot(const TempDir& dir, const std::string& page, const std::string& picture) {
  std::string command =
      "timeout 120 chromium --headless --disable-gpu --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --disable-dev-shm-usage --hide-scrollbars"
      " --force-device-scale-factor=1 --force-color-profile=srgb";
  command += " --user-data-dir=" + Quoted(dir / "profile");
  // Chromium refuses to run as root inside its sandbox.
  if (::geteuid() == 0) command += " --no-sandbox";
  command += " --window-size=" + std::to_string(kWindowWidth) + "," + std::to_string(kWindowHeight);
  command += " --screenshot=" + Quoted(picture) + " " + Quoted("file://" + page);
  command += " > " + Quoted(dir / "chromium.log") + " 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(picture);
}

struct Screen {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, top row first
  std::uint32_t At(unsigned x, unsigned y) const { return rgb[std::size_t{y} * width + x]; }
};

bool LoadScreen(const std::string& path, Screen& screen) {
  const ImageLibrary library;
  FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
  if (loaded == nullptr) return false;
  FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
  FreeImage_Unload(loaded);
  screen.width = FreeImage_GetWidth(bitmap);
  screen.height = FreeImage_GetHeight(bitmap);
  screen.rgb.resize(std::size_t{screen.width} * screen.height);
  for (unsigned y = 0; y < screen.height; ++y) {
    for (unsigned x = 0; x < screen.width; ++x) {
      RGBQUAD pixel{};
      FreeImage_GetPixelColor(bitmap, x, screen.height - 1 - y, &pixel);
      screen.rgb[std::size_t{y} * screen.width + x] =
          (std::uint32_t{pixel.rgbRed} << 16) | (std::uint32_t{pixel.rgbGreen} << 8) | pixel.rgbBlue;
    }
  }
  FreeImage_Unload(bitmap);
  return true;
}

struct Level {
  unsigned width;
  unsigned height;
  const std::vector<std::uint8_t>* indices;
};

// Whether the level, each pixel a `factor` x `factor` square, lies on the screen
// with its top left at (left, top): opaque pixels in their palette colour at
// every point of their square, index 255 in the checkerboard's greys.
bool LevelAt(const Screen& screen, const Level& level, const Palette& palette, unsigned factor, unsigned left,
             unsigned top) {
  if (left + level.width * factor > screen.width || top + level.height * factor > screen.height) return false;
  // The squares' centres first: they rule out most places quickly.
  for (const bool whole : {false, true}) {
    for (unsigned y = 0; y < level.height; ++y) {
      for (unsigned x = 0; x < level.width; ++x) {
        const std::uint8_t index = (*level.indices)[std::size_t{y} * level.width + x];
        const std::uint32_t wanted = palette.colors[index] & 0xFFFFFF;
        for (unsigned dy = whole ? 0 : factor / 2; dy < (whole ? factor : factor / 2 + 1); ++dy) {
          for (unsigned dx = whole ? 0 : factor / 2; dx < (whole ? factor : factor / 2 + 1); ++dx) {
            const std::uint32_t seen = screen.At(left + x * factor + dx, top + y * factor + dy);
            if (index == kTransparentIndex ? seen != kCheckerDark && seen != kCheckerLight : seen != wanted) {
              return false;
            }
          }
        }
      }
    }
  }
  return true;
}

bool FindLevel(const Screen& screen, const Level& level, const Palette& palette, unsigned factor) {
  for (unsigned top = 0; top + level.height * factor <= screen.height; ++top) {
    for (unsigned left = 0; left + level.width * factor <= screen.width; ++left) {
      if (LevelAt(screen, level, palette, factor, left, top)) return true;
    }
  }
  return false;
}

TEST(PreviewInChromium, ShowsEveryTextureOfTheExampleAndItsLevels) {
  TempDir dir;
  std::filesystem::copy(MORVEX_EXAMPLE_DIR, testing::PathOf(dir.path()), std::filesystem::copy_options::recursive);
  const auto run =
      RunBinary({"-PALette", "example.act", "-Folder", "textures/e1u1", "-SetAlpha", "128", "-PreView", "preview.html"},
                dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(Screenshot(dir, dir / "preview.html", dir / "shot.png")) << dir.Read("chromium.log");
  Screen screen;
  ASSERT_TRUE(LoadScreen(dir / "shot.png", screen));
  ASSERT_EQ(screen.width, kWindowWidth);

  NativeFileSystem files;
  Palette palette;
  ASSERT_EQ(LoadPalette(files, palette, dir / "example.act"), PaletteResult::kLoaded);
  int textures = 0;
  for (const char* name : {"+0glow", "+1glow", "+2glow", "brick", "grate", "panel"}) {
    const std::string bytes = dir.Read(std::string("textures/e1u1/") + name + ".wal");
    const std::vector<std::uint8_t> wal(bytes.begin(), bytes.end());
    WalContents contents;
    ASSERT_EQ(ReadWal(wal, contents), WalReadResult::kRead) << name;
    ++textures;
    for (unsigned l = 0; l < wal_layout::kMipLevels; ++l) {
      const Level level{contents.width >> l, contents.height >> l, &contents.levels[l]};
      const unsigned enlarged = PreviewEnlargement(level.width, level.height);
      SCOPED_TRACE(std::string(name) + " level " + std::to_string(l));
      EXPECT_TRUE(FindLevel(screen, level, palette, 1)) << "at its own size";
      EXPECT_TRUE(FindLevel(screen, level, palette, enlarged)) << "enlarged " << enlarged << " times";
    }
  }
  EXPECT_EQ(textures, 6);
}

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  if (!morvex::HaveChromium()) {
    std::puts(
        "Skipped: chromium is not installed (apt-get install chromium); the preview page was not "
        "checked in a browser.");
    return morvex::kSkipped;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
