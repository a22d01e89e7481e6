// The WAL builder over random small images, sizes, thresholds and reductions:
// the file must be as long as its header says, its sides the picture's divided
// by the reduction, with the levels where the offsets put them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bytes/little_endian.h"
#include "color/color_search_grid.h"
#include "color/palette.h"
#include "image/pixel_image.h"
#include "wal/mip_levels.h"
#include "wal/wal_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 5) return 0;
  PixelImage image;
  image.width = 16 + data[0] % 65;  // 16 to 80
  image.height = 16 + data[1] % 65;
  const std::int32_t threshold = (data[2] | data[3] << 8) % 257;
  const Downscale scale{1u << (data[4] % 3), 1u << (data[4] / 3 % 3)};
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; ++b) word = word << 8 | data[4 + (i * 4 + b) % (size - 4)];
    image.pixels[i] = word;
  }
  static const Palette palette = [] {
    Palette p;
    for (std::uint32_t i = 0; i < 256; ++i) p.colors.push_back(0xFF000000u | ((i * 0x9E3779B1u) >> 8));
    BuildColorSearchGrid(p.colors, p.search);
    return p;
  }();

  std::vector<std::uint8_t> bytes;
  if (!BuildWal(image, "name", "next", palette, threshold, bytes, {}, scale)) std::abort();
  ByteReader reader(bytes);
  std::uint32_t width = 0, height = 0, offsets[4] = {};
  if (!reader.Seek(wal_layout::kWidthOffset) || !reader.ReadU32(width) || !reader.ReadU32(height)) std::abort();
  for (std::uint32_t& offset : offsets) {
    if (!reader.ReadU32(offset)) std::abort();
  }
  if (width != static_cast<std::uint32_t>(image.width) / scale.across ||
      height != static_cast<std::uint32_t>(image.height) / scale.down)
    std::abort();
  std::size_t expected = wal_layout::kHeaderSize;
  for (unsigned level = 0; level < 4; ++level) {
    if (offsets[level] != expected) std::abort();
    expected += static_cast<std::size_t>(width >> level) * (height >> level);
  }
  if (bytes.size() != expected) std::abort();
  // Threshold 256 makes every pixel transparent; 0 none.
  if (threshold == 256) {
    for (std::size_t i = wal_layout::kHeaderSize; i < bytes.size(); ++i) {
      if (bytes[i] != kTransparentIndex) std::abort();
    }
  }
  return 0;
}
