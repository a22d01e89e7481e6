#include "texture/color_lookup.h"

#include <algorithm>
#include <memory>
#include <new>

#include "cmdline/run_options.h"
#include "files/overwrite_guard.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "texture/color_table_build.h"

namespace morvex {
namespace {

bool IsTableSize(std::int64_t length) { return length == kTable24Size || length == kTable16Size; }

// The palette searched colour by colour, for palettes without a search grid, for
// channels beyond 255 and for checking a table against the palette. Past the
// packed loop, unsigned squares stay exact for any channel below 2^31.
std::uint8_t SearchPalette(const Palette& palette, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  const std::size_t count = std::min<std::size_t>(palette.colors.size(), 256);
  if (red < 2048 && green < 2048 && blue < 2048) {
    // The distance above the index in one word: the least word is the nearest
    // colour and, of equals, the first, and the loop needs no branch. Exact
    // while three squares stay below 2^24.
    const auto d = [](std::uint32_t a, std::uint32_t b) {
      const std::int32_t difference = static_cast<std::int32_t>(a) - static_cast<std::int32_t>(b);
      return static_cast<std::uint32_t>(difference * difference);
    };
    std::uint32_t best = UINT32_MAX;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t c = palette.colors[i];
      const std::uint32_t distance = d(red, c >> 16 & 255) + d(green, c >> 8 & 255) + d(blue, c & 255);
      best = std::min(best, distance << 8 | static_cast<std::uint32_t>(i));
    }
    return static_cast<std::uint8_t>(count == 0 ? 0 : best & 255);
  }
  std::uint8_t best = 0;
  std::uint64_t bestDistance = UINT64_MAX;
  const auto square = [](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t d = a > b ? a - b : b - a;
    return d * d;
  };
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

// The colour that key k of a table was built for.
struct KeyColor {
  std::uint32_t red, green, blue;
};
KeyColor ColorOfKey(std::uint32_t tableSize, std::uint32_t key) {
  if (tableSize == kTable16Size) return {(key >> 10 & 31) * 15, (key >> 5 & 31) * 15, (key & 31) * 15};
  return {key >> 16 & 255, key >> 8 & 255, key & 255};
}

// Nothing in a table file tells the palette it was made for. A table made for
// another one is told by its entries for the palette's own colours and for a
// lattice of 16 x 16 x 16 colours spanning the cube: a few thousand searches,
// little next to reading the file.
bool TableMatchesPalette(const Palette& palette) {
  const std::uint32_t size = palette.tableSize();
  const auto keyOf = [size](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return size == kTable16Size ? Key16(red, green, blue) : Key24(red, green, blue);
  };
  const auto matches = [&](std::uint32_t key) {
    const KeyColor color = ColorOfKey(size, key);
    return palette.table[key] == SearchPalette(palette, color.red, color.green, color.blue);
  };
  for (const std::uint32_t c : palette.colors) {
    if (!matches(keyOf(c >> 16 & 255, c >> 8 & 255, c & 255))) return false;
  }
  constexpr std::uint32_t kLatticeStep = 17;  // 0, 17, ..., 255
  for (std::uint32_t red = 0; red < 256; red += kLatticeStep) {
    for (std::uint32_t green = 0; green < 256; green += kLatticeStep) {
      for (std::uint32_t blue = 0; blue < 256; blue += kLatticeStep) {
        if (!matches(keyOf(red, green, blue))) return false;
      }
    }
  }
  return true;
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
      // Straight from the file into fresh pages: no pass to clear them first. The
      // system may not grant them; the search then serves the run.
      palette.table = ColorTable();
      try {
        palette.table.resize(static_cast<std::size_t>(length));
      } catch (const std::bad_alloc&) {
        palette.table = ColorTable();
        file->Close();
        return kLookupIoError;
      }
      // A table read in part would give wrong colours without a word: keep none,
      // and let the search serve the run.
      const bool complete = file->ReadAt(0, palette.table) == palette.table.size();
      file->Close();
      if (!complete) {
        palette.table = ColorTable();
        return kLookupIoError;
      }
      if (TableMatchesPalette(palette)) return kLookupReady;
      // Rebuilt like a file of another size, the guard deciding whether it is replaced.
      console.WriteLine("Conversion table does not match the palette");
    } else {
      file->Close();
    }
  }

  console.WriteLine("Initializing conversion table...");
  const bool sixteenBit = (switchWord & SwitchSet16) != 0;
  if (!BuildColorTableIfMemory(palette, sixteenBit, palette.table, threads)) return kLookupIoError;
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
