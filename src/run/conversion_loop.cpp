#include "run/conversion_loop.h"

#include <bit>
#include <cstdint>

#include "cmdline/run_options.h"
#include "files/overwrite_guard.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/ordered_work.h"
#include "texture/color_search_grid.h"
#include "texture/color_table_build.h"
#include "texture/palette.h"
#include "texture/pixel_image.h"
#include "texture/texture_names.h"
#include "texture/wal_writer.h"

namespace morvex {
namespace {

constexpr std::int32_t kMinimumSide = 16;

void Report(Console& console, std::string_view entry, std::string_view suffix) {
  std::string line = PrintableName(entry);
  line.append(suffix);
  console.WriteLine(line);
}

bool IsPowerOfTwo(std::int32_t side) { return side > 0 && std::has_single_bit(static_cast<std::uint32_t>(side)); }

// What becomes of an entry, as far as its image and its path decide.
enum class Verdict { kUnreadable, kTooSmall, kNotPowerOfTwo, kNameTooLong, kReady };

struct PreparedEntry {
  Verdict verdict = Verdict::kUnreadable;
  WalTexture texture;  // when ready
};

// The settings the preparation reads, taken before the workers start: the
// overwrite guard changes only the Replace and SKip bits while they run.
struct Preparation {
  bool checkSides;
  std::int32_t alphaThreshold;
};

// The work that depends only on the entry's image and its path, done on a
// worker. Its reads of the file system cannot see the effect of an earlier
// entry: a run writes nothing but textures and their temporary files, never an
// image of the list, and it writes the texture of an entry only after reading
// that entry's image, whose name (the texture's with another extension) was
// there before. So the next-frame lookup, which asks whether any file of a
// frame's name exists, finds the same names whenever it runs. What an earlier
// entry can change, whether the texture file exists, is for the finishing.
PreparedEntry PrepareEntry(FileSystem& files, std::string_view entry, const Palette& palette,
                           const Preparation& preparation) {
  PreparedEntry prepared;
  PixelImage image;
  if (LoadImage(files, image, entry) != kImageLoaded) return prepared;
  if (image.width < kMinimumSide || image.height < kMinimumSide) {
    prepared.verdict = Verdict::kTooSmall;
  } else if (preparation.checkSides && (!IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height))) {
    prepared.verdict = Verdict::kNotPowerOfTwo;
  } else if (PrepareWal(files, image, WalPathFor(entry), palette, preparation.alphaThreshold, prepared.texture) ==
             kWalNameTooLong) {
    // Refused before the guard runs, since the guard may ask about the file.
    prepared.verdict = Verdict::kNameTooLong;
  } else {
    prepared.verdict = Verdict::kReady;
  }
  return prepared;
}

// Everything the user sees or the file system keeps, on the calling thread in
// list order: the lines, the overwrite guard with its questions, the write.
void FinishEntry(Console& console, FileSystem& files, std::string_view entry, const PreparedEntry& prepared,
                 RunOptions& options) {
  switch (prepared.verdict) {
    case Verdict::kUnreadable: return Report(console, entry, ": unable to read!");
    case Verdict::kTooSmall: return Report(console, entry, ": image too small!");
    case Verdict::kNotPowerOfTwo: return Report(console, entry, ": image dimensions not a power of two!");
    case Verdict::kNameTooLong: return Report(console, entry, ": texture name too long!");
    case Verdict::kReady: break;
  }
  if (!ConfirmOverwrite(console, files, prepared.texture.path, options.switches, SwitchReplace, SwitchSkip)) return;
  if (StoreWal(console, files, prepared.texture) == kWalWritten) return;
  if (!files.InUse(prepared.texture.path)) return Report(console, entry, ": unable to write!");
  std::string suffix = ": unable to write! ";
  suffix.append(PrintableName(prepared.texture.path)).append(" is in use by another program");
  Report(console, entry, suffix);
}

// Without a table every level pixel is a search. For the run alone, on a copy of
// the 256 colours, a long list gets the exact 24-bit table (built by all the
// threads), whose reads give the same indices as the search, and a short one
// the grid that narrows each search. Either is made before the workers start
// and only read by them.
const Palette& ColorsForRun(const Palette& palette, std::size_t entries, unsigned threads, Palette& own) {
  if (palette.tableSize() != 0 || !palette.search.cells.empty() || palette.colors.empty()) return palette;
  own.colors = palette.colors;
  // Only a shortcut: without memory for the table the grid serves the run.
  if (entries >= kTablePaysFrom && BuildColorTableIfMemory(own, false, own.table, threads)) return own;
  BuildColorSearchGrid(own.colors, own.search);
  return own;
}

}  // namespace

std::string WalPathFor(std::string_view imagePath) {
  const std::size_t slash = imagePath.rfind('/');
  const std::size_t dot = imagePath.rfind('.');
  std::string walPath(imagePath);
  // A dot in a folder name is no extension: the texture still goes beside its image.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    walPath.append(".wal");
  } else {
    walPath.resize(dot + 1);
    walPath.append("wal");
  }
  return walPath;
}

void ConvertImages(Console& console, FileSystem& files, const SourceList& sources, const Palette& palette,
                   RunOptions& options, unsigned threads) {
  Palette own;
  const Palette& colors = ColorsForRun(palette, sources.size(), threads, own);
  const Preparation preparation{(options.switches & SwitchNoCheck) == 0, options.alphaThreshold};
  RunInOrder(
      sources.size(), threads,
      [&](std::size_t i) { return PrepareEntry(files, sources[i], colors, preparation); },
      [&](std::size_t i, const PreparedEntry& prepared) { FinishEntry(console, files, sources[i], prepared, options); });
}

}  // namespace morvex
