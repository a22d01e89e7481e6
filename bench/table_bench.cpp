// The colour conversion table: building it against the literal search and the
// cost of a fresh 16 MiB buffer, and loading it from its file.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_files.h"
#include "measure.h"
#include "opaque_sink.h"
#include "palette_shapes.h"
#include "platform/native_file_system.h"
#include "run/thread_count.h"
#include "sections.h"
#include "color/color_lookup.h"
#include "run/color_table_file.h"
#include "color/color_table_build.h"
#include "color/reference_search.h"

namespace morvex::bench {
namespace {

constexpr int kRuns = 7;
constexpr int kLiteralRuns = 3;
constexpr std::uint32_t kLiteralColumns = 64;  // of the 65,536 (red, green) columns of 256 blues
constexpr std::uint32_t kVectorColumns = 512;

// The literal search over a fixed sample of (red, green) columns, scaled to the
// whole table.
double LiteralTable24(const std::vector<std::uint32_t>& colors) {
  const double sample = Median(kLiteralRuns, [&] {
    std::uint64_t sum = 0;
    for (std::uint32_t column = 0; column < kLiteralColumns; ++column) {
      // The odd factors 37 and 101 scatter the sample over the red-green square without random
      // numbers: column 10 gives red 114 and green 242. The 64 columns have 64 different reds and
      // 64 different greens.
      const auto red = static_cast<std::int32_t>(column * 37 % 256);
      const auto green = static_cast<std::int32_t>(column * 101 % 256);
      for (std::int32_t blue = 0; blue < 256; ++blue) sum += reference::LiteralNearest(colors, red, green, blue);
    }
    Consume(sum);
  });
  // The factor is 1024, so a sample of 5 ms stands for about 5.1 s over the whole table.
  return sample * (65536.0 / kLiteralColumns);
}

// The literal search as a compiler vectorises it: the 256 tags (256 x squared
// distance + index) of a key computed side by side, eight or sixteen at a time,
// and their least taken.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2")))
#endif
std::uint64_t
VectorLiteralColumn(const std::int32_t* red, const std::int32_t* green, const std::int32_t* blue, std::int32_t r,
                    std::int32_t g) {
  std::uint64_t sum = 0;
  for (std::int32_t b = 0; b < 256; ++b) {
    std::int32_t best = INT32_MAX;
    for (std::int32_t i = 0; i < 256; ++i) {
      const std::int32_t dr = red[i] - r, dg = green[i] - g, db = blue[i] - b;
      // One minimum settles both distance and index, and a tie goes to the lower index: squared
      // distance 12 at indices 7 and 9 gives tags 3079 and 3081, and the low byte of 3079 is 7.
      // The largest tag, 3 x 255 x 255 x 256 + 255 = 49,939,455, fits in 32 signed bits.
      best = std::min(best, (dr * dr + dg * dg + db * db) * 256 + i);
    }
    sum += static_cast<std::uint32_t>(best & 255);
  }
  return sum;
}

double VectorLiteralTable24(const std::vector<std::uint32_t>& colors) {
  std::array<std::int32_t, 256> red{}, green{}, blue{};
  // Splits the packed colours into one array per channel, so the inner loop reads neighbouring
  // values. It takes at most 256 colours; with a shorter list the remaining entries stay black and
  // still take part in the search.
  for (std::size_t i = 0; i < 256 && i < colors.size(); ++i) {
    red[i] = static_cast<std::int32_t>(colors[i] >> 16 & 255);
    green[i] = static_cast<std::int32_t>(colors[i] >> 8 & 255);
    blue[i] = static_cast<std::int32_t>(colors[i] & 255);
  }
  const double sample = Median(kLiteralRuns, [&] {
    std::uint64_t sum = 0;
    for (std::uint32_t column = 0; column < kVectorColumns; ++column) {
      sum += VectorLiteralColumn(red.data(), green.data(), blue.data(), static_cast<std::int32_t>(column * 37 % 256),
                                 static_cast<std::int32_t>(column * 101 % 256));
    }
    Consume(sum);
  });
  return sample * (65536.0 / kVectorColumns);
}

double LiteralTable16(const std::vector<std::uint32_t>& colors) {
  // Goes through every key of the table, so unlike the 24-bit timings this one needs no scaling.
  return Median(kLiteralRuns, [&] {
    std::uint64_t sum = 0;
    for (std::uint32_t key = 0; key < kTable16Size; ++key) {
      const auto c = reference::ColorOfKey(true, key);
      sum += reference::LiteralNearest(colors, c.red, c.green, c.blue);
    }
    Consume(sum);
  });
}

double Build(const Palette& palette, bool sixteenBit, unsigned threads = 1,
             TableBuildPath path = FastestTableBuildPath()) {
  return Median(kRuns, [&] {
    // The table is created inside the timed callable, so each run also pays for getting its
    // memory, as the fill it is compared with does.
    ColorTable table;
    BuildColorTable(palette, sixteenBit, table, threads, path);
    Consume(table.data(), table.size());
  });
}

const char* PathName(TableBuildPath path) {
  switch (path) {
    case TableBuildPath::kPortable: return "portable";
    case TableBuildPath::kAvx2: return "AVX2";
    case TableBuildPath::kAvx512: return "AVX-512";
  }
  // Reached only by a value outside the three enumerators. The switch has no default, so a
  // compiler can warn when a new path is not named here.
  return "";
}

void Builds24(double fill) {
  // Fills the table's own container rather than a plain array, to show how much of the build time
  // is due to the memory it writes to.
  const double largeFill = Median(kRuns, [] {
    ColorTable table;
    table.resize(kTable24Size);
    std::memset(table.data(), 1, table.size());
    Consume(table.data(), table.size());
  });
  const unsigned threads = ThreadCount("", std::thread::hardware_concurrency());
  const std::string all = std::to_string(threads) + " threads";
  PrintHeading("24-bit table build (fresh table, " + std::string(PathName(FastestTableBuildPath())) + ")",
               {"1 thread", all, "literal*", "vector lit.*", "vector/build", "build/fill", "target", ""});
  PrintRow("fresh 16 MiB fill (the floor)", {Time(fill)});
  PrintRow("fresh 16 MiB fill in huge pages, as the table", {Time(largeFill), "", "", "", "", Ratio(largeFill / fill)});
  std::string slowest;
  double slowestTime = 0;
  for (const PaletteShape& shape : PaletteShapes()) {
    const Palette palette = PaletteOf(shape.colors);
    const double single = Build(palette, false);
    const double build = Build(palette, false, threads);
    const double literal = LiteralTable24(shape.colors);
    const double vector = VectorLiteralTable24(shape.colors);
    const bool usual = shape.name == "random" || shape.name.starts_with("game-like");
    // Compares the vectorised literal search, on one thread, with the build on all threads.
    const double speedUp = vector / build;
    // With a fill of 4 ms, the usual palettes must build within 6 ms and also be 50 times faster
    // than the vectorised search; the other shapes only have to stay within 12 ms.
    const bool met = build <= (usual ? 1.5 : 3.0) * fill && (!usual || speedUp >= 50);
    PrintRow(shape.name, {Time(single), Time(build), Time(literal), Time(vector), Ratio(speedUp), Ratio(build / fill),
                          usual ? ">=50x, <=1.5x" : "<=3x", Verdict(met)});
    if (build > slowestTime) {
      slowestTime = build;
      slowest = shape.name;
    }
  }
  PrintNote("* the literal search timed on " + std::to_string(kLiteralColumns) + " (vectorised: " +
            std::to_string(kVectorColumns) + ") (red, green) columns of 256 keys, scaled to all 65,536");
  PrintNote("targets against the " + all + " build; slowest shape: " + slowest + " (" + Time(slowestTime) + ")");

  PrintHeading("24-bit table build by version of the inner loop, 1 thread", {"random", "game-like", "grey ramp"});
  for (const TableBuildPath path : {TableBuildPath::kPortable, TableBuildPath::kAvx2, TableBuildPath::kAvx512}) {
    // Must come before the build, since running vector instructions that the processor lacks would
    // end the program.
    if (!TableBuildPathSupported(path)) {
      PrintRow(PathName(path), {"(not on this processor)"});
      continue;
    }
    std::vector<std::string> cells;
    for (const PaletteShape& shape : PaletteShapes()) {
      // The cells follow the order of PaletteShapes, which has to agree with the three column
      // headings above.
      if (shape.name == "random" || shape.name.starts_with("game-like") || shape.name == "grey ramp") {
        cells.push_back(Time(Build(PaletteOf(shape.colors), false, 1, path)));
      }
    }
    PrintRow(PathName(path), cells);
  }
}

void Builds16() {
  PrintHeading("16-bit table build", {"build", "literal", "literal/build"});
  for (const PaletteShape& shape : PaletteShapes()) {
    const double build = Build(PaletteOf(shape.colors), true);
    const double literal = LiteralTable16(shape.colors);
    PrintRow(shape.name, {Time(build), Time(literal), Ratio(literal / build)});
  }
}

void TableFile(double fill) {
  ScratchFolder folder;
  const std::string loaded = folder.path() + "loaded.dat";
  const std::string written = folder.path() + "written.dat";
  NativeFileSystem files;
  SilentConsole console;
  // Entry 1 is the game-like palette, chosen by position. The temporary list lives until the end
  // of this statement, and the palette keeps its own copy of the colours.
  Palette palette = PaletteOf(PaletteShapes()[1].colors);
  ColorTable table;
  BuildColorTable(palette, false, table);
  // The file must exist before the first timed load, or that run would not measure loading.
  WriteBytes(loaded, table);

  std::uint32_t switches = 0;
  // The untimed step empties the table before each run, so the bytes consumed afterwards are those
  // this run has loaded.
  const double load = Median(
      kRuns, [&] { palette.table = ColorTable(); },
      [&] {
        static_cast<void>(PrepareColorLookup(console, files, palette, loaded, switches));
        Consume(palette.table.data(), palette.table.size());
      });
  // Before each run the table is emptied and the file removed, both untimed. Were the file left in
  // place, later runs would find it and measure a load instead of a build.
  const double buildAndWrite = Median(
      kRuns,
      [&] {
        palette.table = ColorTable();
        std::filesystem::remove(written);
      },
      [&] { static_cast<void>(PrepareColorLookup(console, files, palette, written, switches)); });

  PrintHeading("16 MiB table file, game-like palette", {"time", "fresh fill", "time/fill"});
  PrintRow("load (PrepareColorLookup)", {Time(load), Time(fill), Ratio(load / fill)});
  PrintRow("build and write (PrepareColorLookup)", {Time(buildAndWrite), Time(fill), Ratio(buildAndWrite / fill)});
}

}  // namespace

double FreshFill() {
  return Median(kRuns, [] {
    // Plain new leaves the bytes uninitialised, so the memset is the first write to them. With
    // make_unique the buffer would be zeroed first and the floor would count two fills.
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kTable24Size]);
    std::memset(buffer.get(), 1, kTable24Size);
    Consume(buffer.get(), kTable24Size);
  });
}

// All three parts receive the same fill time, so their ratios share one floor.
void TableSection(double fill) {
  Builds24(fill);
  Builds16();
  TableFile(fill);
}

}  // namespace morvex::bench
