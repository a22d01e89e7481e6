#include "run/conversion_loop.h"

#include <bit>
#include <cstdint>

#include "cmdline/run_options.h"
#include "files/overwrite_guard.h"
#include "platform/console.h"
#include "texture/color_search_grid.h"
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

// Everything that happens to one entry once it is loaded.
void ConvertImage(Console& console, FileSystem& files, std::string_view entry, const PixelImage& image,
                  const Palette& palette, RunOptions& options) {
  if (image.width < kMinimumSide || image.height < kMinimumSide) {
    Report(console, entry, ": image too small!");
    return;
  }
  if ((options.switches & SwitchNoCheck) == 0 && (!IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height))) {
    Report(console, entry, ": image dimensions not a power of two!");
    return;
  }
  std::string walPath = WalPathFor(entry);
  // Refused before the guard runs, so that no question is asked for a file never written.
  if (RelativeTextureName(walPath).size() > kTextureNameSize) {
    Report(console, entry, ": texture name too long!");
    return;
  }
  if (!ConfirmOverwrite(console, files, walPath, options.switches, SwitchReplace, SwitchSkip)) return;
  if (WriteWal(console, files, image, walPath, palette, options.alphaThreshold) != kWalWritten) {
    Report(console, entry, ": unable to write!");
  }
}

// Without a table every level pixel is a search: the grid that narrows it is
// built here, once for the run and only then, on a copy of the 256 colours.
const Palette& SearchablePalette(const Palette& palette, Palette& searchable) {
  if (palette.tableSize() != 0 || !palette.search.cells.empty() || palette.colors.empty()) return palette;
  searchable.colors = palette.colors;
  BuildColorSearchGrid(searchable.colors, searchable.search);
  return searchable;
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

void ConvertImages(Console& console, FileSystem& files, const SourceList& sources,
                   const Palette& palette, RunOptions& options) {
  Palette searchable;
  const Palette& colors = SearchablePalette(palette, searchable);
  PixelImage image;
  for (const std::string& entry : sources) {
    if (LoadImage(files, image, entry) != kImageLoaded) {
      Report(console, entry, ": unable to read!");
    } else {
      ConvertImage(console, files, entry, image, colors, options);
    }
    ReleaseImage(image);
  }
}

}  // namespace morvex
