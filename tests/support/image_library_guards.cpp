#include "support/image_library_guards.h"

#include <vector>

#include "formats/pcx_file.h"

namespace morvex::testing {

bool PcxFileIsWhole(std::span<const std::uint8_t> file) {
  PcxHeader header;
  if (!ReadPcxHeader(file, header)) return false;
  const ImageSize size = header.Size();
  if (std::uint64_t{header.bytesPerLine} * 8 < std::uint64_t{size.width} * header.bitsPerPixel) return false;
  if (header.HasTrailingPalette() && file.size() < kPcxTrailingPaletteSize) return false;
  const std::uint64_t lines = std::uint64_t{size.height} * header.LineBytes();
  if (header.encoding != kPcxRunLength) return lines <= file.size() - kPcxHeaderSize;
  PcxRunLengthReader runs(file.subspan(kPcxHeaderSize));
  std::vector<std::uint8_t> line(header.LineBytes());
  for (std::uint32_t y = 0; y < size.height; ++y) {
    if (!runs.Fill(line)) return false;
  }
  return true;
}

}  // namespace morvex::testing
