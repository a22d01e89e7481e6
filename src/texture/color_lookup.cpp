#include "texture/color_lookup.h"

#include <algorithm>
#include <memory>

#include "cmdline/run_options.h"
#include "files/overwrite_guard.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "texture/color_table_build.h"

namespace morvex {
namespace {

bool IsTableSize(std::int64_t length) { return length == kTable24Size || length == kTable16Size; }

// The palette searched colour by colour, for palettes without a search grid and
// for channels beyond 255. Unsigned squares stay exact for any channel below 2^31.
std::uint8_t SearchPalette(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  std::uint8_t best = 0;
  std::uint64_t bestDistance = UINT64_MAX;
  const auto square = [](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t d = a > b ? a - b : b - a;
    return d * d;
  };
  const std::size_t count = std::min<std::size_t>(palette.colors.size(), 256);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = palette.colors[i];
    const std::uint64_t distance = square(red, c >> 16 & 255) + square(green, c >> 8 & 255) + square(blue, c & 255);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

}  // namespace

int PrepareColorLookup(Console& console, FileSystem& files, Palette& palette, std::string_view lookupPath,
                       std::uint32_t& switchWord, unsigned threads) {
  if (palette.count() == 0) return kLookupNoPalette;
  if (!files.HandleAvailable()) return kLookupNoHandle;

  const auto entry = files.Find(lookupPath);
  if (entry && IsPresentFile(*entry)) {
    std::unique_ptr<File> file;
    const OpenStatus status = files.OpenRead(lookupPath, file);
    if (status == OpenStatus::kNoHandle) return kLookupNoHandle;
    if (status != OpenStatus::kOpened) {
      palette.table = ColorTable();
      return kLookupIoError;
    }
    const std::int64_t length = file->Length();
    if (IsTableSize(length)) {
      console.WriteLine("Loading conversion table...");
      // Straight from the file into fresh pages: no pass to clear them first.
      palette.table = ColorTable();
      palette.table.resize(static_cast<std::size_t>(length));
      // A table read in part would give wrong colours without a word: keep none,
      // and let the search serve the run.
      const bool complete = file->ReadAt(0, palette.table) == palette.table.size();
      file->Close();
      if (!complete) {
        palette.table = ColorTable();
        return kLookupIoError;
      }
      return kLookupReady;
    }
    file->Close();
  }

  console.WriteLine("Initializing conversion table...");
  BuildColorTable(palette, (switchWord & SwitchSet16) != 0, palette.table, threads);
  console.WriteLine("Writing conversion table...");
  // Through a temporary file, so that a write that fails part-way never leaves a
  // file of table size behind for the next run to load; the table in memory
  // serves this run either way.
  if (ConfirmOverwrite(console, files, lookupPath, switchWord, SwitchReplace, SwitchSkip) &&
      !WriteFileAtomically(files, lookupPath, palette.table)) {
    return kLookupIoError;
  }
  return kLookupReady;
}

ColorMatch ColorMatchOf(const Palette& palette) {
  if (palette.tableSize() == kTable24Size) return ColorMatch::kTable24;
  if (palette.tableSize() == kTable16Size) return ColorMatch::kTable16;
  if (!palette.search.cells.empty()) return ColorMatch::kGrid;
  return ColorMatch::kPalette;
}

std::uint8_t NearestColor(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  // Keys exist for 8-bit channels only; anything beyond is searched.
  if (red <= 255 && green <= 255 && blue <= 255) {
    switch (ColorMatchOf(palette)) {
      case ColorMatch::kTable24: return palette.table[Key24(red, green, blue)];
      case ColorMatch::kTable16: return palette.table[Key16(red, green, blue)];
      case ColorMatch::kGrid: return SearchColorGrid(palette.search, red, green, blue);
      case ColorMatch::kPalette: break;
    }
  }
  return SearchPalette(palette, red, green, blue);
}

}  // namespace morvex
