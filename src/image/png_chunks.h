#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/png_file.h"

namespace morvex {

// What the pixels need from a file's chunks, read and checked as the PNG
// library with its default settings reads them: a damaged critical chunk, an
// unknown one or a broken structure up to IEND refuse the file; a damaged or
// misplaced ancillary chunk is passed over.
struct PngChunks {
  PngHeader header;
  std::array<std::uint8_t, 3 * 256> palette{};
  unsigned paletteEntries = 0;
  // The tRNS chunk's bytes: an alpha a palette entry, or one 16-bit grey or RGB key.
  std::array<std::uint8_t, 256> transparency{};
  unsigned transparencyLength = 0;
  // The file's gamma in units of 1/100000, 0 when the pixels are not corrected.
  std::int32_t gamma = 0;
  // The first run of consecutive IDAT chunks: the compressed image.
  std::vector<std::span<const std::uint8_t>> data;
};

enum class PngChunksResult { kRead, kBadHeader, kCutShort, kDamaged, kTooLarge };

// Walks the whole file. kBadHeader for a file that does not begin with the
// signature and a valid IHDR, kCutShort for one that ends inside a chunk
// before IEND; kTooLarge as soon as the header claims more than the
// pixel limit, before anything else is looked at.
[[nodiscard]] PngChunksResult ReadPngChunks(std::span<const std::uint8_t> bytes, PngChunks& chunks);

}  // namespace morvex
