// The colour conversion table: building it against the literal search and the
// cost of a fresh 16 MiB buffer, and loading it from its file.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_files.h"
#include "measure.h"
#include "opaque_sink.h"
#include "palette_shapes.h"
#include "platform/native_file_system.h"
#include "sections.h"
#include "texture/color_lookup.h"
#include "texture/color_table_build.h"
#include "texture/reference_search.h"

namespace morvex::bench {
namespace {

constexpr int kRuns = 7;
constexpr int kLiteralRuns = 3;
constexpr std::uint32_t kLiteralColumns = 64;  // of the 65,536 (red, green) columns of 256 blues

// The literal search over a fixed sample of (red, green) columns, scaled to the
// whole table.
double LiteralTable24(const std::vector<std::uint32_t>& colors) {
  const double sample = Median(kLiteralRuns, [&] {
    std::uint64_t sum = 0;
    for (std::uint32_t column = 0; column < kLiteralColumns; ++column) {
      const auto red = static_cast<std::int32_t>(column * 37 % 256);
      const auto green = static_cast<std::int32_t>(column * 101 % 256);
      for (std::int32_t blue = 0; blue < 256; ++blue) sum += reference::LiteralNearest(colors, red, green, blue);
    }
    Consume(sum);
  });
  return sample * (65536.0 / kLiteralColumns);
}

double LiteralTable16(const std::vector<std::uint32_t>& colors) {
  return Median(kLiteralRuns, [&] {
    std::uint64_t sum = 0;
    for (std::uint32_t key = 0; key < kTable16Size; ++key) {
      const auto c = reference::ColorOfKey(true, key);
      sum += reference::LiteralNearest(colors, c.red, c.green, c.blue);
    }
    Consume(sum);
  });
}

double Build(const Palette& palette, bool sixteenBit) {
  return Median(kRuns, [&] {
    ColorTable table;
    BuildColorTable(palette, sixteenBit, table);
    Consume(table.data(), table.size());
  });
}

void Builds24(double fill) {
  const double largeFill = Median(kRuns, [] {
    ColorTable table;
    table.resize(kTable24Size);
    std::memset(table.data(), 1, table.size());
    Consume(table.data(), table.size());
  });
  PrintHeading("24-bit table build (fresh table)", {"build", "literal*", "literal/build", "build/fill", "target", ""});
  PrintRow("fresh 16 MiB fill (the floor)", {Time(fill)});
  PrintRow("fresh 16 MiB fill in huge pages, as the table", {Time(largeFill), "", "", Ratio(largeFill / fill)});
  std::string slowest;
  double slowestTime = 0;
  for (const PaletteShape& shape : PaletteShapes()) {
    const Palette palette = PaletteOf(shape.colors);
    const double build = Build(palette, false);
    const double literal = LiteralTable24(shape.colors);
    const bool usual = shape.name == "random" || shape.name.starts_with("game-like");
    const bool fillBound = shape.name.starts_with("game-like");
    const double speedUp = literal / build;
    const bool met = speedUp >= (usual ? 300 : 100) && (!fillBound || build <= 3 * fill);
    PrintRow(shape.name, {Time(build), Time(literal), Ratio(speedUp), Ratio(build / fill),
                          fillBound ? ">=300x, <=3x" : usual ? ">=300x" : ">=100x", Verdict(met)});
    if (build > slowestTime) {
      slowestTime = build;
      slowest = shape.name;
    }
  }
  PrintNote("* the literal search timed on " + std::to_string(kLiteralColumns) +
            " (red, green) columns of 256 keys, scaled to all 65,536");
  PrintNote("slowest shape for the build: " + slowest + " (" + Time(slowestTime) + ")");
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
  Palette palette = PaletteOf(PaletteShapes()[1].colors);
  ColorTable table;
  BuildColorTable(palette, false, table);
  WriteBytes(loaded, table);

  std::uint32_t switches = 0;
  const double load = Median(
      kRuns, [&] { palette.table = ColorTable(); },
      [&] {
        PrepareColorLookup(console, files, palette, loaded, switches);
        Consume(palette.table.data(), palette.table.size());
      });
  const double buildAndWrite = Median(
      kRuns,
      [&] {
        palette.table = ColorTable();
        std::filesystem::remove(written);
      },
      [&] { PrepareColorLookup(console, files, palette, written, switches); });

  PrintHeading("16 MiB table file, game-like palette", {"time", "fresh fill", "time/fill"});
  PrintRow("load (PrepareColorLookup)", {Time(load), Time(fill), Ratio(load / fill)});
  PrintRow("build and write (PrepareColorLookup)", {Time(buildAndWrite), Time(fill), Ratio(buildAndWrite / fill)});
}

}  // namespace

double FreshFill() {
  return Median(kRuns, [] {
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kTable24Size]);
    std::memset(buffer.get(), 1, kTable24Size);
    Consume(buffer.get(), kTable24Size);
  });
}

void TableSection(double fill) {
  Builds24(fill);
  Builds16();
  TableFile(fill);
}

}  // namespace morvex::bench
