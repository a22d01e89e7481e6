/*
 * Loads the run's 256 colours from one of three kinds of file and turns them into colour words.
 * LoadPalette empties the record, opens the file and picks a reader by the name's ending; the .pcx
 * and .pak readers both end in ReadPcxPalette. The readers fill a local vector, which reaches the
 * record only on success, so a failure leaves it empty. The table and search grid are released
 * here but not rebuilt.
 */
#include "color/palette.h"

#include <algorithm>
#include <memory>
#include <span>

#include "bytes/little_endian.h"
#include "files/name_suffix.h"
#include "formats/pcx_file.h"
#include "files/pak_file.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

// Colour words from 768 bytes of red, green and blue.
std::vector<std::uint32_t> ColorsOf(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  std::vector<std::uint32_t> colors(kPaletteColors);
  for (std::uint32_t& color : colors) {
    std::uint8_t red = 0, green = 0, blue = 0;
    // Too few bytes give an empty vector, not a palette that is black from some index on.
    if (!reader.ReadU8(red) || !reader.ReadU8(green) || !reader.ReadU8(blue)) return {};
    // Bytes 16, 32, 48 give 0xFF102030.
    color = 0xFF000000u | static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
  }
  return colors;
}

PaletteResult ReadAct(File& file, std::vector<std::uint32_t>& colors) {
  const std::int64_t length = file.Length();
  if (length != static_cast<std::int64_t>(kActFileSize) && length != static_cast<std::int64_t>(kActWithCountSize)) {
    return PaletteResult::kNotAct;
  }
  // Sized for the colours alone, so the last four bytes of a 772-byte file are not read.
  std::vector<std::uint8_t> bytes(kActFileSize);
  // The length is right, so a short read is an I/O failure, not a short palette.
  if (file.ReadAt(0, bytes) != bytes.size()) return PaletteResult::kIoError;
  colors = ColorsOf(bytes);
  return PaletteResult::kLoaded;
}

PaletteResult ReadPcx(File& file, std::vector<std::uint32_t>& colors) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes)) return PaletteResult::kIoError;
  return ReadPcxPalette(bytes, colors);
}

PaletteResult ReadPak(File& file, std::vector<std::uint32_t>& colors) {
  std::vector<PakEntry> entries;
  switch (ReadPakDirectory(file, entries)) {
    case PakResult::kRead: break;
    case PakResult::kNoHeader:
    case PakResult::kBadMagic: return PaletteResult::kNotPak;
    case PakResult::kBadDirectory:
    case PakResult::kBadEntry: return PaletteResult::kBadPak;
    case PakResult::kIoError: return PaletteResult::kIoError;
  }
  const PakEntry* picture = FindPakEntry(entries, kPakPalettePicture);
  if (picture == nullptr) return PaletteResult::kNoColormap;
  // The directory was checked against the file: the entry's bytes are in it.
  // Only its header and its palette at the end are read, joined: an entry may
  // claim most of a large archive, and the picture between tells nothing here.
  constexpr std::size_t kHeaderAndPalette = kPcxHeaderSize + kPcxTrailingPaletteSize;
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(picture->length, kHeaderAndPalette));
  // An entry shorter than header and palette together is read whole as the head; the tail is then
  // empty and its read asks for no bytes.
  const std::size_t head = bytes.size() < kHeaderAndPalette ? bytes.size() : kPcxHeaderSize;
  const std::span<std::uint8_t> tail = std::span(bytes).subspan(head);
  if (file.ReadAt(picture->offset, std::span(bytes).first(head)) != head ||
      file.ReadAt(static_cast<std::int64_t>(std::uint64_t{picture->offset} + picture->length - tail.size()), tail) !=
          tail.size()) {
    return PaletteResult::kIoError;
  }
  // The joined bytes pass for a whole picture, since the header is taken from their start and the
  // palette from their end.
  return ReadPcxPalette(bytes, colors);
}

}  // namespace

void ReleasePalette(Palette& palette) {
  // Assigning fresh vectors frees them; "= {}" would only empty them.
  palette.colors = std::vector<std::uint32_t>();
  palette.table = ColorTable();
  // For a struct, braces make a fresh temporary that is moved in, so its vectors' memory is freed
  // too.
  palette.search = {};
}

PaletteResult ReadPcxPalette(std::span<const std::uint8_t> pcx, std::vector<std::uint32_t>& colors) {
  colors.clear();
  PcxHeader header;
  if (!ReadPcxHeader(pcx, header) || !header.HasTrailingPalette()) return PaletteResult::kNoPcxPalette;
  const auto palette = PcxTrailingPalette(pcx);
  if (!palette) return PaletteResult::kNoPcxPalette;
  colors = ColorsOf(*palette);
  return PaletteResult::kLoaded;
}

PaletteResult LoadPalette(FileSystem& files, Palette& palette, std::string_view path) {
  // Asked before anything else but reported only once the file is found: a missing file gives
  // kNotFound even when no handle is free.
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
  std::vector<std::uint32_t> colors;
  // Any other ending is read as an .ACT file, so an unknown kind usually ends as kNotAct by its
  // length.
  const PaletteResult result = EndsWithCaseBlind(path, ".pcx")   ? ReadPcx(*file, colors)
                               : EndsWithCaseBlind(path, ".pak") ? ReadPak(*file, colors)
                                                                 : ReadAct(*file, colors);
  if (result == PaletteResult::kLoaded) palette.colors = std::move(colors);
  return result;
}

}  // namespace morvex
