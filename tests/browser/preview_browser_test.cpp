// The preview page of the bundled example and a second folder as Chromium
// draws it, compared with the textures: the grid of small pictures, the index's
// links to the folders, and cards opened by a link, whose every level must
// appear at its size and enlarged, in exactly the palette's colours with every
// enlarged pixel a crisp square, and index 255 as the checkerboard's greys.
// Skipped (status 77) where Chromium is not installed.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "color/palette.h"
#include "support/image_files.h"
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
constexpr std::uint32_t kCheckerDark = 0x999999;
constexpr std::uint32_t kCheckerLight = 0xDDDDDD;

bool HaveChromium() { return std::system("command -v chromium > /dev/null 2>&1") == 0; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A screenshot of `page` (with a fragment, scrolled to it) in a window of
// kWindowWidth x `height`, without the user's profile, the network's services
// or the GPU.
bool Screenshot(const TempDir& dir, const std::string& page, unsigned height, const std::string& picture) {
  std::string command =
      "timeout 120 chromium --headless --disable-gpu --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --disable-dev-shm-usage --hide-scrollbars"
      " --force-device-scale-factor=1 --force-color-profile=srgb";
  command += " --user-data-dir=" + Quoted(dir / "profile");
  // Chromium refuses to run as root inside its sandbox.
  if (::geteuid() == 0) command += " --no-sandbox";
  command += " --window-size=" + std::to_string(kWindowWidth) + "," + std::to_string(height);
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
  screen = Screen();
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

struct Place {
  unsigned left;
  unsigned top;
};

std::optional<Place> FindLevel(const Screen& screen, const Level& level, const Palette& palette, unsigned factor) {
  for (unsigned top = 0; top + level.height * factor <= screen.height; ++top) {
    for (unsigned left = 0; left + level.width * factor <= screen.width; ++left) {
      if (LevelAt(screen, level, palette, factor, left, top)) return Place{left, top};
    }
  }
  return std::nullopt;
}

// The example's pictures in textures/e1u1, and one more in textures/e1u2, all
// converted with the page; the textures as written.
class PreviewInChromium : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(MORVEX_EXAMPLE_DIR, testing::PathOf(dir.path()), std::filesystem::copy_options::recursive);
    dir.MakeFolder("textures/e1u2");
    ASSERT_TRUE(testing::SaveImage(
        dir / "textures/e1u2/stripes.png", testing::ImageFormat::kPng,
        testing::MakePicture(32, 32, [](int x, int y) { return (x + y) / 4 % 2 != 0 ? 0xFF40C040u : 0xFF202080u; })));
    const auto run = RunBinary({"-PALette", "example.act", "-Folder", "textures", "-SubFolders", "-SetAlpha", "128",
                                "-PreView", "preview.html"},
                               dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    page = dir.Read("preview.html");
    NativeFileSystem files;
    ASSERT_EQ(LoadPalette(files, palette, dir / "example.act"), PaletteResult::kLoaded);
  }

  WalContents Texture(const std::string& name) const {
    const std::string bytes = dir.Read("textures/" + name + ".wal");
    WalContents contents;
    EXPECT_EQ(ReadWal(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), contents), WalReadResult::kRead) << name;
    return contents;
  }

  // The screen of the page, scrolled to `fragment` when there is one.
  Screen Shot(const std::string& fragment, unsigned height) const {
    Screen screen;
    EXPECT_TRUE(Screenshot(dir, dir / "preview.html" + fragment, height, dir / "shot.png")) << dir.Read("chromium.log");
    EXPECT_TRUE(LoadScreen(dir / "shot.png", screen));
    EXPECT_EQ(screen.width, kWindowWidth);
    return screen;
  }

  // The small picture of a card: level 0 enlarged by a whole factor to 128 pixels.
  std::optional<Place> FindThumbnail(const Screen& screen, const WalContents& wal) const {
    const Level level{wal.width, wal.height, &wal.levels[0]};
    return FindLevel(screen, level, palette, 128 / std::max(wal.width, wal.height));
  }

  // The id of the card of the texture `name`, as the page gives it.
  std::string CardId(const std::string& name) const {
    const std::size_t at = page.find("<span class=\"name\">" + name + "</span>");
    const std::size_t id = page.find("id=\"", at);
    if (at == std::string::npos || id == std::string::npos) return {};
    return page.substr(id + 4, page.find('"', id + 4) - id - 4);
  }

  TempDir dir;
  std::string page;
  Palette palette;
};

TEST_F(PreviewInChromium, ShowsEveryTextureSmallInAGrid) {
  const Screen screen = Shot("", 1000);
  std::vector<Place> places;
  for (const char* name : {"e1u1/+0glow", "e1u1/+1glow", "e1u1/+2glow", "e1u1/brick", "e1u1/grate", "e1u1/panel",
                           "e1u1/plate", "e1u2/stripes"}) {
    SCOPED_TRACE(name);
    const std::optional<Place> place = FindThumbnail(screen, Texture(name));
    ASSERT_TRUE(place) << "its small picture";
    places.push_back(*place);
    // The closed card shows no level at its own size.
    const WalContents wal = Texture(name);
    EXPECT_FALSE(FindLevel(screen, {wal.width >> 1, wal.height >> 1, &wal.levels[1]}, palette, 1)) << "level 1";
  }
  // The cards side by side in list order, the way a grid lays them out: the
  // first row full, the first folder's last card on the next row, and the
  // second folder below them.
  std::size_t firstRow = 1;
  while (firstRow < places.size() && places[firstRow].left > places[firstRow - 1].left + 128) ++firstRow;
  EXPECT_GE(firstRow, 4u);
  EXPECT_LT(firstRow, 7u) << "a window 1,280 pixels wide holds fewer than seven cards of 180";
  EXPECT_GT(places[firstRow].top, places[0].top + 128);
  EXPECT_GT(places[7].top, places[6].top + 128);
}

// How many pixels of the rows from `top`, `height` rows down, have the colour.
std::size_t CountColor(const Screen& screen, unsigned top, unsigned height, std::uint32_t color) {
  std::size_t count = 0;
  for (unsigned y = top; y < top + height && y < screen.height; ++y) {
    for (unsigned x = 0; x < screen.width; ++x)
      if (screen.At(x, y) == color) ++count;
  }
  return count;
}

TEST_F(PreviewInChromium, TheIndexLinksToEachFoldersTextures) {
  constexpr std::uint32_t kTargetTint = 0xEEF4FF;
  const WalContents brick = Texture("e1u1/brick");
  const WalContents stripes = Texture("e1u2/stripes");
  for (const char* folder : {"textures/e1u1/", "textures/e1u2/"}) {
    SCOPED_TRACE(folder);
    const std::size_t link = page.find(std::string("\">") + folder + "</a>");
    ASSERT_NE(link, std::string::npos);
    const std::size_t href = page.rfind("href=\"", link);
    const std::string fragment = page.substr(href + 6, link - href - 6);
    ASSERT_TRUE(fragment.starts_with("#f")) << fragment;
    // The section the link leads to is tinted, around its own textures only.
    const Screen screen = Shot(fragment, 1000);
    const std::optional<Place> first = FindThumbnail(screen, brick);
    const std::optional<Place> second = FindThumbnail(screen, stripes);
    ASSERT_TRUE(first && second);
    const bool isFirst = std::string_view(folder) == "textures/e1u1/";
    EXPECT_EQ(CountColor(screen, first->top, 128, kTargetTint) > 1000, isFirst);
    EXPECT_EQ(CountColor(screen, second->top, 128, kTargetTint) > 1000, !isFirst);
  }
  EXPECT_EQ(CountColor(Shot("", 1000), 0, 1000, kTargetTint), 0u) << "nothing tinted without a link followed";
}

TEST_F(PreviewInChromium, ACardOpenedByItsLinkShowsItsFourLevels) {
  for (const char* name : {"e1u1/grate", "e1u1/panel", "e1u1/plate"}) {
    SCOPED_TRACE(name);
    const std::string id = CardId(name);
    ASSERT_TRUE(id.starts_with("c")) << id;
    const Screen screen = Shot("#" + id, 1000);
    const WalContents wal = Texture(name);
    for (unsigned l = 0; l < wal_layout::kMipLevels; ++l) {
      const Level level{wal.width >> l, wal.height >> l, &wal.levels[l]};
      const unsigned enlarged = PreviewEnlargement(level.width, level.height);
      SCOPED_TRACE("level " + std::to_string(l));
      EXPECT_TRUE(FindLevel(screen, level, palette, 1)) << "at its own size";
      EXPECT_TRUE(FindLevel(screen, level, palette, enlarged)) << "enlarged " << enlarged << " times";
    }
  }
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
