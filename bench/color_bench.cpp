// Times the colour conversion table and the colour search against their
// references in one run, and prints one table of figures and ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include "opaque_sink.h"
#include "platform/console.h"
#include "platform/posix_file_system.h"
#include "texture/color_lookup.h"
#include "texture/color_search_grid.h"
#include "texture/color_table_build.h"
#include "texture/reference_search.h"
#include "texture/sample_palettes.h"

namespace morvex::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Odd, so that the median is one real measurement: the fourth of seven sorted times.
constexpr int kRuns = 7;
// Fewer runs, as the literal search is the slow side of each comparison.
constexpr int kLiteralRuns = 3;
constexpr std::uint32_t kLiteralColumns = 64;  // of the 65,536 (red, green) columns

// Stands in where PrepareColorLookup wants a console: output is dropped, so no terminal time
// enters the figures, and a request for a key gets end of input instead of blocking.
class SilentConsole final : public Console {
 public:
  int Width() override { return 80; }
  bool IsTerminal() const override { return false; }
  int ReadKey() override { return kKeyEndOfInput; }
  void WaitKey() override {}

 protected:
  void Emit(std::string_view) override {}
  void EmitColor(int) override {}
  std::string_view RuleGlyph() const override { return "-"; }
};

// Median wall time of `runs` calls of `work`, in seconds; `setUp` runs untimed
// before each.
template <typename SetUp, typename Work>
double Median(int runs, SetUp setUp, Work work) {
  // Expects at least one run, since an empty list has no element to return. An even count would
  // give the upper of the two middle times.
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    setUp();
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

template <typename Work>
double Median(int runs, Work work) {
  return Median(runs, [] {}, work);
}

std::string Time(double seconds) {
  char text[32];
  if (seconds >= 1.0) {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  } else if (seconds >= 1e-6) {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  }
  return text;
}

std::string Ratio(double ratio) {
  char text[32];
  // Two decimals up to 100 and none from there on: 99.5 gives "99.50x" and 250.4 gives "250x".
  std::snprintf(text, sizeof text, ratio >= 100 ? "%.0fx" : "%.2fx", ratio);
  return text;
}

// The search grid is derived from the colours, so it must be built again if they change. The
// palette's table is not filled here, which lets SearchSection time lookups without one.
Palette PaletteOf(const std::vector<std::uint32_t>& colors) {
  Palette palette;
  palette.colors = colors;
  BuildColorSearchGrid(palette.colors, palette.search);
  return palette;
}

std::string CpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    // The line reads "model name", a tab, a colon, a space and the name, so the text starts two
    // characters after the colon.
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

double FreshFill() {
  // The buffer is made and released inside the timed call, so the figure covers the allocation,
  // the first touch of its pages, the vector's own zeroing and the memset. This is the floor the
  // table builds and loads are compared with.
  return Median(kRuns, [] {
    std::vector<std::uint8_t> buffer(kTable24Size);
    std::memset(buffer.data(), 1, buffer.size());
    Consume(buffer.data(), buffer.size());
  });
}

// The literal search over a fixed sample of (red, green) columns of 256 blue
// values, scaled to the whole table.
double LiteralTable24(const std::vector<std::uint32_t>& colors) {
  const double sample = Median(kLiteralRuns, [&] {
    std::uint64_t sum = 0;
    for (std::uint32_t column = 0; column < kLiteralColumns; ++column) {
      // 37 and 101 are odd and so share no factor with 256; the 64 columns therefore get 64
      // different reds and 64 different greens, spread over the range. Column 7 gives red 259 %
      // 256 = 3 and green 707 % 256 = 195.
      const auto red = static_cast<std::int32_t>(column * 37 % 256);
      const auto green = static_cast<std::int32_t>(column * 101 % 256);
      for (std::int32_t blue = 0; blue < 256; ++blue) sum += reference::LiteralNearest(colors, red, green, blue);
    }
    // Handing over the sum gives the searches a use, so that the optimizer has no ground to drop
    // them.
    Consume(sum);
  });
  // 64 columns of 256 blues are 16,384 timed searches; the factor 65,536 / 64 = 1,024 scales them
  // to all 2^24 colours.
  return sample * (65536.0 / kLiteralColumns);
}

double LiteralTable16(const std::vector<std::uint32_t>& colors) {
  return Median(kLiteralRuns, [&] {
    std::uint64_t sum = 0;
    // All the 16-bit keys are searched, so unlike the 24-bit figure this one needs no scaling.
    for (std::uint32_t key = 0; key < kTable16Size; ++key) {
      const auto c = reference::ColorOfKey(true, key);
      sum += reference::LiteralNearest(colors, c.red, c.green, c.blue);
    }
    Consume(sum);
  });
}

struct Shape {
  const char* name;
  std::vector<std::uint32_t> colors;
};

std::vector<Shape> Shapes() {
  // Varies in red only, with green and blue at 0.
  std::vector<std::uint32_t> redLine;
  for (std::uint32_t i = 0; i < 256; ++i) redLine.push_back(samples::Rgb(i, 0, 0));
  return {{"random", samples::RandomPalette(1)},
          {"game-like (16 ramps)", samples::GameLikePalette()},
          {"grey ramp", samples::GreyRamp()},
          {"red ramp (hardest)", redLine},
          {"coarse lattice", samples::CoarseLattice()}};
}

// `fill` is the time from FreshFill in seconds. The build is set against it and against the
// literal search: with a fill of 5 ms, a build of 10 ms and a search of 2 s, the row ends in 200x
// and 2.00x.
void BuildSection(double fill) {
  std::printf("\n24-bit table build         fresh table  reused table  literal search*  literal/build  build/fill\n");
  std::printf("  fresh 16 MiB fill        %-12s\n", Time(fill).c_str());
  for (const Shape& shape : Shapes()) {
    const Palette palette = PaletteOf(shape.colors);
    // Lives outside the timed call, so from the second run on the build receives a vector that
    // already holds a full table. The first run still starts from an empty one, and the median
    // keeps it from setting the figure.
    std::vector<std::uint8_t> reused;
    const double fresh = Median(kRuns, [&] {
      // A new vector for each run, so that growing it and touching its pages is part of the time,
      // as it is in FreshFill.
      std::vector<std::uint8_t> table;
      BuildColorTable(palette, false, table);
      Consume(table.data(), table.size());
    });
    const double warm = Median(kRuns, [&] {
      BuildColorTable(palette, false, reused);
      Consume(reused.data(), reused.size());
    });
    const double literal = LiteralTable24(shape.colors);
    std::printf("  %-24s %-12s %-13s %-16s %-14s %s\n", shape.name, Time(fresh).c_str(), Time(warm).c_str(),
                Time(literal).c_str(), Ratio(literal / fresh).c_str(), Ratio(fresh / fill).c_str());
  }
  std::printf("  * timed on %u (red, green) columns of 256 keys, scaled to all 65,536\n", kLiteralColumns);

  std::printf("\n16-bit table build         time         literal search   literal/build\n");
  for (const Shape& shape : Shapes()) {
    const Palette palette = PaletteOf(shape.colors);
    const double build = Median(kRuns, [&] {
      std::vector<std::uint8_t> table;
      BuildColorTable(palette, true, table);
      Consume(table.data(), table.size());
    });
    const double literal = LiteralTable16(shape.colors);
    std::printf("  %-24s %-12s %-16s %s\n", shape.name, Time(build).c_str(), Time(literal).c_str(),
                Ratio(literal / build).c_str());
  }
}

void FileSection(double fill) {
  // The process id keeps the folders of two benchmarks running at once apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morvex-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string loaded = (folder / "loaded.dat").string();
  const std::string written = (folder / "written.dat").string();
  PosixFileSystem files;
  SilentConsole console;
  Palette palette = PaletteOf(samples::GameLikePalette());
  std::vector<std::uint8_t> table;
  BuildColorTable(palette, false, table);
  // The file must exist before the load is timed; the other measurement uses a path of its own and
  // leaves this one alone.
  WriteFileAtomically(files, loaded, table);

  std::uint32_t switches = 0;
  // The table is emptied untimed before each run, so that no run starts with the table of the one
  // before.
  const double load = Median(
      kRuns, [&] { palette.table = {}; },
      [&] {
        PrepareColorLookup(console, files, palette, loaded, switches);
        Consume(palette.table.data(), palette.table.size());
      });
  // The file is removed along with the table before each run; otherwise the second run would find
  // the file written by the first.
  const double buildAndWrite = Median(
      kRuns,
      [&] {
        palette.table = {};
        std::filesystem::remove(written);
      },
      [&] { PrepareColorLookup(console, files, palette, written, switches); });
  // Only after both measurements, as they read and write in this folder.
  std::filesystem::remove_all(folder);

  std::printf("\n16 MiB table file, game-like palette      time         fresh fill   time/fill\n");
  std::printf("  load (PrepareColorLookup)                %-12s %-12s %s\n", Time(load).c_str(), Time(fill).c_str(),
              Ratio(load / fill).c_str());
  std::printf("  build and write (PrepareColorLookup)     %-12s %-12s %s\n", Time(buildAndWrite).c_str(),
              Time(fill).c_str(), Ratio(buildAndWrite / fill).c_str());
}

// A 512 x 512 picture of smooth gradients with a little noise, as texture
// pixels tend to be.
std::vector<std::uint32_t> GradientImage() {
  // A fixed seed, so that repeated runs of the benchmark time the same picture.
  std::mt19937 random(21);
  std::vector<std::uint32_t> pixels;
  const auto channel = [&](int smooth) {
    // The noise is -6 to 6. The cast to int before subtracting keeps it signed.
    const int noisy = smooth + static_cast<int>(random() % 13) - 6;
    // At x = 0 the noise can give -6; without the clamp its sign bits would spill into the other
    // channels once the three are joined.
    return static_cast<std::uint32_t>(std::clamp(noisy, 0, 255));
  };
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      // Halving 0 to 511 gives 0 to 255, and the blue term runs from 128 - 127 = 1 to 128 + 127 =
      // 255, so only the noise can leave the range.
      pixels.push_back(channel(x / 2) << 16 | channel(y / 2) << 8 | channel(128 + (x - y) / 4));
    }
  }
  return pixels;
}

std::vector<std::uint32_t> RandomColors() {
  std::mt19937 random(17);
  // 2^18 = 262,144 colours, as many as the 512 x 512 picture has pixels.
  std::vector<std::uint32_t> colors(1 << 18);
  for (std::uint32_t& c : colors) c = static_cast<std::uint32_t>(random()) & 0xFFFFFFu;
  return colors;
}

void SearchSection() {
  std::printf("\nNearestColor without a table   per lookup   literal search   literal/NearestColor\n");
  const struct {
    const char* name;
    std::vector<std::uint32_t> colors;
  } inputs[] = {{"random colours", RandomColors()}, {"gradient image", GradientImage()}};
  for (const Shape& shape : Shapes()) {
    const Palette palette = PaletteOf(shape.colors);
    for (const auto& input : inputs) {
      const std::vector<std::uint32_t>& colors = input.colors;
      const double fast = Median(kRuns, [&] {
        std::uint64_t sum = 0;
        // The top byte of each input colour is zero, so red needs no mask.
        for (const std::uint32_t c : colors) sum += NearestColor(palette, c >> 16, c >> 8 & 255, c & 255);
        Consume(sum);
      }) / static_cast<double>(colors.size());
      // One colour in eight, 32,768 of them, keeps the slow search short. Striding over the whole
      // input matters for the gradient image, whose first eighth holds only its low greens.
      const std::size_t sample = colors.size() / 8;
      const double literal = Median(kLiteralRuns, [&] {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < sample; ++i) {
          const std::uint32_t c = colors[i * 8];
          sum += reference::LiteralNearest(shape.colors, static_cast<std::int32_t>(c >> 16),
                                           static_cast<std::int32_t>(c >> 8 & 255),
                                           static_cast<std::int32_t>(c & 255));
        }
        Consume(sum);
      }) / static_cast<double>(sample);
      const std::string name = std::string(shape.name) + ", " + input.name;
      std::printf("  %-44s %-12s %-16s %s\n", name.c_str(), Time(fast).c_str(), Time(literal).c_str(),
                  Ratio(literal / fast).c_str());
    }
    ColorSearchGrid grid;
    // The same grid object is filled in each run, so the figure is for rebuilding it in place.
    const double gridBuild = Median(kRuns, [&] { BuildColorSearchGrid(shape.colors, grid); });
    std::printf("  %-44s %s\n", (std::string(shape.name) + ", search grid build").c_str(), Time(gridBuild).c_str());
  }
}

}  // namespace
}  // namespace morvex::bench

// The threshold has to be set before the first table is allocated. Setting it also stops glibc
// from raising it by itself when large blocks are freed, which would move later tables onto the
// heap.
int main() {
#if defined(__GLIBC__)
  // Large blocks always come from fresh pages, as the one table of a run does;
  // otherwise the allocator would hand back the pages of the previous run.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  using namespace morvex::bench;
  std::printf("Colour table benchmark: medians of %d runs (literal search: %d), one thread\n", kRuns, kLiteralRuns);
  std::printf("CPU: %s, %u logical processors\n", CpuModel().c_str(), std::thread::hardware_concurrency());
  // Measured once and passed to both sections, so that their ratios share one baseline.
  const double fill = FreshFill();
  BuildSection(fill);
  FileSection(fill);
  SearchSection();
  return 0;
}
