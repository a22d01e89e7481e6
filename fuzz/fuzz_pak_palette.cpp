// The game's palette files over arbitrary contents: the archive's directory read
// from memory and from a file must agree and keep within the archive, and the
// palette read from a .pcx or a .pak is the picture's last 768 bytes or nothing.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "color/palette.h"
#include "files/pak_file.h"
#include "support/memory_file_system.h"

namespace {

void CheckDirectory(const std::vector<std::uint8_t>& bytes) {
  using namespace morvex;
  std::vector<PakEntry> fromMemory;
  const PakResult result = ReadPakDirectory(std::span<const std::uint8_t>(bytes), fromMemory);
  testing::MemoryFileSystem files;
  files.AddFile("p.pak", bytes);
  std::unique_ptr<File> file;
  if (files.OpenRead("p.pak", file) != OpenStatus::kOpened) std::abort();
  std::vector<PakEntry> fromFile;
  if (ReadPakDirectory(*file, fromFile) != result || fromFile.size() != fromMemory.size()) std::abort();
  if (result != PakResult::kRead && !fromMemory.empty()) std::abort();
  for (std::size_t i = 0; i < fromMemory.size(); ++i) {
    const PakEntry& entry = fromMemory[i];
    if (std::uint64_t{entry.offset} + entry.length > bytes.size() || entry.name.size() > kPakNameSize) std::abort();
    if (entry.name != fromFile[i].name || entry.offset != fromFile[i].offset) std::abort();
  }
}

// What the palette must be when the picture `pcx` gives one.
void CheckPcx(std::span<const std::uint8_t> pcx, const std::vector<std::uint32_t>& colors) {
  if (pcx.size() < 769 || pcx[pcx.size() - 769] != 12 || colors.size() != 256) std::abort();
  const std::span<const std::uint8_t> last = pcx.last(768);
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint32_t expected =
        0xFF000000u | std::uint32_t{last[3 * i]} << 16 | std::uint32_t{last[3 * i + 1]} << 8 | last[3 * i + 2];
    if (colors[i] != expected) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  const std::vector<std::uint8_t> bytes(data, data + size);
  CheckDirectory(bytes);

  std::vector<std::uint32_t> colors;
  if (ReadPcxPalette(bytes, colors) == PaletteResult::kLoaded) {
    CheckPcx(bytes, colors);
  } else if (!colors.empty()) {
    std::abort();
  }

  testing::MemoryFileSystem files;
  files.AddFile("pak0.pak", bytes);
  Palette palette;
  const PaletteResult result = LoadPalette(files, palette, "pak0.pak");
  if ((result == PaletteResult::kLoaded) != (palette.count() == 256) || palette.tableSize() != 0) std::abort();
  if (result == PaletteResult::kLoaded) {
    std::vector<PakEntry> entries;
    if (ReadPakDirectory(std::span<const std::uint8_t>(bytes), entries) != PakResult::kRead) std::abort();
    const PakEntry* picture = FindPakEntry(entries, kPakPalettePicture);
    if (picture == nullptr) std::abort();
    CheckPcx(std::span<const std::uint8_t>(bytes).subspan(picture->offset, picture->length), palette.colors);
  }
  return 0;
}
