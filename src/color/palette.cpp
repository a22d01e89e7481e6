#include "color/palette.h"

#include <memory>

#include "bytes/little_endian.h"
#include "platform/file_system.h"

namespace morvex {

void ReleasePalette(Palette& palette) {
  // Assigning fresh vectors frees them; "= {}" would only empty them.
  palette.colors = std::vector<std::uint32_t>();
  palette.table = ColorTable();
  palette.search = {};
}

PaletteResult LoadPalette(FileSystem& files, Palette& palette, std::string_view path) {
  const bool handleFree = files.HandleAvailable();
  ReleasePalette(palette);

  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return PaletteResult::kNotFound;
  if (!handleFree) return PaletteResult::kNoHandle;

  std::unique_ptr<File> file;
  switch (files.OpenRead(path, file)) {
    case OpenStatus::kOpened: break;
    case OpenStatus::kNoHandle: return PaletteResult::kNoHandle;
    case OpenStatus::kFailed: return PaletteResult::kIoError;
  }
  if (file->Length() != static_cast<std::int64_t>(kActFileSize)) return PaletteResult::kNotAct;

  std::vector<std::uint8_t> bytes;
  // The length is right, so a short read is an I/O failure, not a short palette.
  if (!ReadWholeFile(*file, bytes)) return PaletteResult::kIoError;

  ByteReader reader(bytes);
  std::vector<std::uint32_t> colors(kPaletteColors);
  for (std::uint32_t& color : colors) {
    std::uint8_t red = 0, green = 0, blue = 0;
    if (!reader.ReadU8(red) || !reader.ReadU8(green) || !reader.ReadU8(blue)) return PaletteResult::kNotAct;
    color = 0xFF000000u | static_cast<std::uint32_t>(red) << 16 |
            static_cast<std::uint32_t>(green) << 8 | blue;
  }
  palette.colors = std::move(colors);
  return PaletteResult::kLoaded;
}

}  // namespace morvex
