// The palette loader over arbitrary file contents.
#include <cstdint>
#include <cstdlib>

#include "support/memory_file_system.h"
#include "color/palette.h"

// Works out the expected outcome from the raw input: its size alone decides whether the palette
// loads, and its leading bytes, three for each entry, give the 256 colours.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvex::testing::MemoryFileSystem files;
  files.AddFile("p.act", std::vector<std::uint8_t>(data, data + size));
  morvex::Palette palette;
  const morvex::PaletteResult result = morvex::LoadPalette(files, palette, "p.act");
  const bool loaded = result == morvex::PaletteResult::kLoaded;
  if (loaded != (size == morvex::kActFileSize || size == morvex::kActWithCountSize)) std::abort();
  if (palette.count() != (loaded ? 256 : 0) || palette.tableSize() != 0) std::abort();
  for (std::size_t i = 0; loaded && i < 256; ++i) {
    // Bytes 10, 20 and 30 must become 0xFF0A141E: red highest, blue lowest, alpha full.
    const std::uint32_t expected =
        0xFF000000u | std::uint32_t{data[3 * i]} << 16 | std::uint32_t{data[3 * i + 1]} << 8 | data[3 * i + 2];
    if (palette.colors[i] != expected) std::abort();
  }
  return 0;
}
