// The preview page at a game's size: 2,000 textures of 256 x 256, then 2,000 of
// 64 x 64, in 20 folders of 100. The page's size, the time to write it next to
// the time to read the textures it shows, and the time Chromium takes from its
// start to its first screen of the page next to that of an empty page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_files.h"
#include "color/color_table_build.h"
#include "color/palette.h"
#include "color/sample_palettes.h"
#include "image/pixel_image.h"
#include "measure.h"
#include "platform/native_file_system.h"
#include "preview/preview_page.h"
#include "sections.h"
#include "wal/wal_writer.h"

namespace morvex::bench {
namespace {

// Both sets have this many textures, and the per-texture figures divide by it, so a change here
// rescales those figures with the work.
constexpr int kTextures = 2000;
// Textures are dealt out by i % kFolders: t0, t20 and t40 land in f0, t1 and t21 in f1, which
// gives each folder 100.
constexpr int kFolders = 20;

// Shading and grain, different for every seed, as the page's pictures would be.
PixelImage Picture(int side, std::uint32_t seed) {
  PixelImage image{side, side, {}};
  image.pixels.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Unsigned arithmetic wraps, so these products may overflow freely. The hash depends on x, y
      // and seed alone, and every run therefore gets the same pictures.
      std::uint32_t h =
          static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
      h = (h ^ (h >> 13)) * 1274126177u;
      const std::uint32_t grain = (h >> 24) % 24;
      // The ramp wraps at 256 and the grain adds 0 to 23, so a sum can reach 278. The callers
      // below clamp it to 255 before shifting, or the carry would spill into the next channel: 250
      // + 10 = 260 becomes 255.
      const auto ramp = [&](int value) { return static_cast<std::uint32_t>(value & 255) + grain; };
      image.pixels.push_back(0xFF000000u | std::min(ramp(x + static_cast<int>(seed)), 255u) << 16 |
                             std::min(ramp(y * 2), 255u) << 8 | std::min(ramp((x + y) / 2), 255u));
    }
  }
  return image;
}

// The shell's `command -v` exits with 0 only when it finds the name on the PATH.
bool HaveChromium() { return std::system("command -v chromium > /dev/null 2>&1") == 0; }

// Chromium from its start to the screenshot of its first screen of `page`.
bool FirstScreen(const std::string& root, const std::string& page) {
  // std::system waits for the shell, so what the caller times runs from Chromium's start to its
  // exit, with the screenshot written. The timeout ends a hung browser after 300 seconds.
  std::string command =
      "timeout 300 chromium --headless --disable-gpu --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --disable-dev-shm-usage --hide-scrollbars"
      " --force-device-scale-factor=1 --window-size=1280,1000 --user-data-dir='";
  // `root` has to end in a slash, as the profile and the screenshot are named by appending to it.
  // Both pages use the same profile folder.
  command += root;
  command += "profile'";
  // Chromium refuses to start as root with its sandbox on.
  if (::geteuid() == 0) command += " --no-sandbox";
  command += " --screenshot='" + root + "shot.png' 'file://" + page + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Builds the set on disk first, then times the page on one thread and on several, and last opens
// the page in Chromium, which needs the file those writes left behind.
void Measure(const std::string& root, int side, const Palette& palette) {
  const std::string set = root + std::to_string(side) + "/";
  std::vector<PreviewEntry> entries;
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < kTextures; ++i) {
    const std::string folder = set + "f" + std::to_string(i % kFolders) + "/";
    std::filesystem::create_directories(folder);
    const std::string name = std::string("t").append(std::to_string(i));
    BuildWal(Picture(side, static_cast<std::uint32_t>(i)), name, "", palette, 0, bytes);
    WriteBytes(folder + name + ".wal", bytes);
    const auto s = static_cast<std::uint32_t>(side);
    // Only the .wal exists on disk; no file is written at the .png path.
    entries.push_back({folder + name + ".png", folder + name + ".wal", "", s, s});
  }
  NativeFileSystem files;
  const std::string page = set + "page.html";
  // The second callable is the reference, reading every texture back, and the third the measured
  // one, writing the page on one thread.
  const Pair write = MedianPair(
      3, [] {},
      [&] {
        for (const PreviewEntry& entry : entries) {
          std::unique_ptr<File> file;
          std::vector<std::uint8_t> read;
          if (files.OpenRead(entry.texturePath, file) == OpenStatus::kOpened)
            static_cast<void>(ReadWholeFile(*file, read));
        }
      },
      [&] { static_cast<void>(WritePreviewPage(files, page, entries, palette)); });
  // As a run writes it, on one thread for each processor, at most 16.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  // Timed apart from the pair above; its row takes the one-thread write as reference, not the
  // reading. Where the processor count is unknown, hardware_concurrency gives 0 and the clamp
  // makes it 1.
  const double threaded =
      Median(3, [&] { static_cast<void>(WritePreviewPage(files, page, entries, palette, threads)); });
  const auto pageBytes = static_cast<double>(std::filesystem::file_size(page));
  const std::string what = std::to_string(kTextures) + " x " + std::to_string(side) + "x" + std::to_string(side);
  // Cuts the figure to five characters without rounding: a page of 26,000,000 bytes is 12.695312
  // KiB a texture, shown as 12.69.
  PrintRow(what + ": page size",
           {MiB(pageBytes), "", "", std::to_string(pageBytes / kTextures / 1024).substr(0, 5) + " KiB"});
  PrintRow("  written on 1 thread (textures read)",
           {Time(write.measured), Time(write.reference), Ratio(write.measured / write.reference),
            Time(write.measured / kTextures)});
  PrintRow("  written on " + std::to_string(threads) + " threads (1 thread)",
           {Time(threaded), Time(write.measured), Ratio(threaded / write.measured), Time(threaded / kTextures)});
  // Checked after the writing rows are printed, so those appear without Chromium too. The return
  // ends this size alone, and the next one still runs.
  if (!HaveChromium()) {
    PrintNote("  Chromium is not installed: its first screen is not measured");
    return;
  }
  // A page of three bytes, whose time is nearly all browser start-up.
  const std::string empty = root + "empty.html";
  WriteBytes(empty, std::vector<std::uint8_t>{'<', 'p', '>'});
  const Pair screen = MedianPair(
      3, [] {}, [&] { FirstScreen(root, empty); }, [&] { FirstScreen(root, page); });
  // The last column holds the extra time over the empty page here, not a time per texture: 1.5 s
  // against 0.9 s gives 0.6 s.
  PrintRow("  Chromium's first screen (empty page)",
           {Time(screen.measured), Time(screen.reference), Ratio(screen.measured / screen.reference),
            Time(screen.measured - screen.reference)});
}

}  // namespace

void PreviewSection() {
  ScratchFolder scratch;
  Palette palette;
  palette.colors = samples::GameLikePalette();
  // Needs the colours already set. The table goes into the same palette, ready before Measure
  // builds its first texture.
  BuildColorTable(palette, false, palette.table);
  PrintHeading("Preview page: " + std::to_string(kTextures) + " textures in " + std::to_string(kFolders) + " folders",
               {"measured", "reference", "ratio", "per texture"});
  for (const int side : {256, 64}) Measure(scratch.path(), side, palette);
}

}  // namespace morvex::bench
