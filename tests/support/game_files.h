#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes/little_endian.h"

namespace morvex::testing {

// Builds the game's own files for tests. The layouts are written out here on
// purpose, apart from the readers' constants, so that a wrong constant there
// cannot pass unseen.
struct PakFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// An archive holding `files` in order after the 12-byte header, its directory
// of 64-byte entries (56-byte names) at the end.
inline std::vector<std::uint8_t> MakePak(const std::vector<PakFile>& files) {
  std::vector<std::uint8_t> pak;
  ByteWriter writer(pak);
  std::size_t directory = 12;
  for (const PakFile& f : files) directory += f.bytes.size();
  writer.WriteText("PACK");
  writer.WriteU32(static_cast<std::uint32_t>(directory));
  writer.WriteU32(static_cast<std::uint32_t>(files.size() * 64));
  for (const PakFile& f : files) pak.insert(pak.end(), f.bytes.begin(), f.bytes.end());
  std::uint32_t at = 12;
  for (const PakFile& f : files) {
    std::string name = f.name;
    name.resize(56, '\0');
    writer.WriteText(name);
    writer.WriteU32(at);
    writer.WriteU32(static_cast<std::uint32_t>(f.bytes.size()));
    at += static_cast<std::uint32_t>(f.bytes.size());
  }
  return pak;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A 16 x 2 8-bit PCX picture of one plane, run-length coded as the format
// always is, then the byte 12 and the 768 palette bytes `act`.
inline std::vector<std::uint8_t> MakePalettePcx(const std::vector<std::uint8_t>& act) {
  std::vector<std::uint8_t> pcx(128, 0);
  pcx[0] = 10;   // maker
  pcx[1] = 5;    // version
  pcx[2] = 1;    // run-length coding
  pcx[3] = 8;    // bits per pixel
  pcx[8] = 15;   // right edge: 16 columns
  pcx[10] = 1;   // bottom edge: 2 rows
  pcx[65] = 1;   // planes
  pcx[66] = 16;  // bytes per line
  for (int row = 0; row < 2; ++row) {
    pcx.push_back(0xC0 | 16);  // a run of 16
    pcx.push_back(static_cast<std::uint8_t>(row * 200));
  }
  pcx.push_back(12);
  pcx.insert(pcx.end(), act.begin(), act.end());
  return pcx;
}

}  // namespace morvex::testing
