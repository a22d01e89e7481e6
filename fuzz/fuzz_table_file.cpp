// The conversion table set-up over arbitrary palettes and table files: a file of
// a table size is loaded as it is, any other is rebuilt (with 16-bit keys, to keep
// each run short) and the rebuilt table must match the plain search.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/memory_file_system.h"
#include "support/test_console.h"
#include "cmdline/run_options.h"
#include "color/color_lookup.h"
#include "run/color_table_file.h"
#include "color/palette.h"
#include "color/reference_search.h"

namespace {

constexpr std::size_t kPaletteBytes = 768;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < kPaletteBytes + 1) return 0;
  testing::MemoryFileSystem files;
  files.AddFile("q2.act", std::vector<std::uint8_t>(data, data + kPaletteBytes));
  Palette palette;
  if (LoadPalette(files, palette, "q2.act") != PaletteResult::kLoaded) std::abort();

  // The control byte picks the file: absent, the input's rest, or a 16-bit table of it.
  const std::uint8_t control = data[kPaletteBytes];
  std::vector<std::uint8_t> rest(data + kPaletteBytes + 1, data + size);
  if ((control & 3) == 1) files.AddFile("q2.dat", rest);
  if ((control & 3) == 2) {
    std::vector<std::uint8_t> table(kTable16Size);
    for (std::size_t i = 0; i < table.size() && !rest.empty(); ++i) table[i] = rest[i % rest.size()];
    files.AddFile("q2.dat", table);
  }
  if ((control & 4) != 0) files.writeBudget = static_cast<std::int64_t>(rest.size());

  testing::TestConsole console;
  console.PressKeys(std::string(rest.begin(), rest.end()));
  std::uint32_t switches = SwitchSet16 | ((control & 8) != 0 ? SwitchReplace : 0u);
  const std::vector<std::uint8_t> before =
      files.Exists("q2.dat") ? files.Get("q2.dat")->bytes : std::vector<std::uint8_t>();
  const TableResult result = PrepareColorLookup(console, files, palette, "q2.dat", switches);
  if (result != TableResult::kReady && result != TableResult::kIoError) std::abort();

  // A table that does not match the palette goes on to be rebuilt.
  const bool loaded = console.text == "Loading conversion table...\n";
  if (loaded) {
    if (result != TableResult::kReady ||
        !std::equal(palette.table.begin(), palette.table.end(), before.begin(), before.end())) {
      std::abort();
    }
    return 0;
  }
  if (palette.tableSize() != kTable16Size) std::abort();
  for (std::uint32_t key = 0; key < kTable16Size; key += 97) {
    const std::int32_t red = static_cast<std::int32_t>((key >> 10 & 31) * 15);
    const std::int32_t green = static_cast<std::int32_t>((key >> 5 & 31) * 15);
    const std::int32_t blue = static_cast<std::int32_t>((key & 31) * 15);
    if (palette.table[key] != reference::LiteralNearest(palette.colors, red, green, blue)) std::abort();
  }
  // What is left at the path is the old file untouched or the whole new table.
  if (files.Exists("q2.dat")) {
    const auto& now = files.Get("q2.dat")->bytes;
    if (now != before && !std::equal(now.begin(), now.end(), palette.table.begin(), palette.table.end())) std::abort();
  }
  for (const std::string& path : files.Paths()) {
    if (path != "q2.act" && path != "q2.dat") std::abort();  // no temporary file left behind
  }
  return 0;
}
