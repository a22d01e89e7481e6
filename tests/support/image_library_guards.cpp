#include "support/image_library_guards.h"

#include <algorithm>

#include "bytes/little_endian.h"

#include "formats/pcx_file.h"
#include "formats/targa_file.h"

namespace morvex::testing {

bool PcxFileIsWhole(std::span<const std::uint8_t> file) {
  PcxHeader header;
  if (!ReadPcxHeader(file, header) || !header.HasWindow()) return false;
  const ImageSize size = header.Size();
  if (std::uint64_t{header.bytesPerLine} * 8 < std::uint64_t{size.width} * header.bitsPerPixel) return false;
  if (header.HasTrailingPalette() && file.size() < kPcxTrailingPaletteSize) return false;
  const std::uint64_t lines = std::uint64_t{size.height} * header.LineBytes();
  if (header.encoding != kPcxRunLength) return lines <= file.size() - kPcxHeaderSize;
  // The library decodes every scan line on its own: a run that reaches past
  // the line's end is cut there, and a count of 0 wraps to 256 in its counter.
  ByteReader reader(file.subspan(kPcxHeaderSize));
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::size_t written = 0; written < header.LineBytes();) {
      std::uint8_t code = 0, value = 0;
      if (!reader.ReadU8(code)) return false;
      std::size_t count = 1;
      if ((code & kPcxRunFlags) == kPcxRunFlags) {
        if (!reader.ReadU8(value)) return false;
        count = (code & kPcxRunCountMask) == 0 ? 256 : code & kPcxRunCountMask;
      }
      written += std::min(count, header.LineBytes() - written);
    }
  }
  return true;
}

// Where the library's reader takes the first pixel: after the colour map it
// reads for an 8-bit image (its length rounded down to whole bytes), after the
// one it skips for 15 and 16 bits, and right after the image ID for true colour,
// over any colour map.
std::size_t LibraryPixelsStart(const TargaHeader& header) {
  const std::size_t idEnd = header.MapStart();
  if (header.colorMapType == 0 || header.pixelBits > 16) return idEnd;
  if (header.pixelBits <= 8) return idEnd + std::size_t{header.mapLength} * header.entryBits / 8;
  return idEnd + header.MapBytes();
}

bool TargaFileIsWhole(std::span<const std::uint8_t> file) {
  TargaHeader header;
  if (!ReadTargaHeader(file, header)) return false;
  if (header.PixelsStart() > file.size()) return false;
  const std::uint64_t pixels = header.Size().Pixels();
  const std::uint8_t kind = header.Kind();
  if (kind < kTargaColorMapped || kind > kTargaGrey) return true;
  if (!header.IsRunLength()) return pixels * header.PixelBytes() <= file.size() - header.PixelsStart();
  if (pixels == 0) return true;
  // The library starts the packets where its own reading of the header ends,
  // and takes them through a cache of the rest of the file's length divided by
  // the height, which must hold more than one pixel or it reads past the cache.
  const std::size_t packetsStart = LibraryPixelsStart(header);
  if (packetsStart > file.size() || (file.size() - packetsStart) / header.height <= header.PixelBytes()) return false;
  return WalkTargaPackets(file.subspan(packetsStart), pixels, header.PixelBytes(),
                          [](const std::uint8_t*, std::size_t, bool) {});
}

}  // namespace morvex::testing
