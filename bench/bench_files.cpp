/*
 * Supplies the benchmarks with their surroundings: generated pictures, a scratch folder that lives
 * as long as its object, a raw byte writer, and figures read from /proc. The pictures come from
 * formulas and a seed, with no random state, so equal arguments give equal pixels on each call.
 * Both picture writers fill a FreeImage bitmap through Channel, save it and free it, and report
 * failure as false. The /proc readers fall back to "unknown" or 0 where the wanted line is
 * missing.
 */
#include "bench_files.h"

#include <FreeImage.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace morvex::bench {
namespace {

// Unsigned arithmetic wraps modulo 2^32, which the mixing relies on; signed types would make the
// overflow undefined.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Clamping must come before the narrowing cast: a dark blue value of 30 * 0.2 - 12 = -6 would
// otherwise wrap to 250 instead of becoming 0.
BYTE Channel(double value) { return static_cast<BYTE>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvex-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own buffer, and path_ is set only
  // once the folder exists.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool SaveTexture(const std::string& path, int side, std::uint32_t seed, TextureFormat format) {
  FIBITMAP* bitmap = FreeImage_Allocate(side, side, 24);
  if (bitmap == nullptr) return false;
  const double phase = seed * 0.7;
  // One full turn over the side, so the whole multiples of u and v below repeat at the picture's
  // edges.
  const double scale = 6.28318 / side;
  for (int y = 0; y < side; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < side; ++x) {
      const double u = x * scale, v = y * scale;
      const double light = 0.6 + 0.4 * std::sin(2 * u + phase) * std::cos(3 * v - phase);
      // The remainder is 0 to 24, so grain runs from -12 to 12; converting to double first keeps
      // the subtraction from wrapping as unsigned. All three channels share it, so it varies
      // brightness.
      const double grain =
          static_cast<double>(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) % 25) - 12;
      line[3 * x + FI_RGBA_RED] = Channel((150 + 70 * std::sin(u + v + phase)) * light + grain);
      line[3 * x + FI_RGBA_GREEN] = Channel((110 + 60 * std::cos(2 * v + phase)) * light + grain);
      line[3 * x + FI_RGBA_BLUE] = Channel((80 + 50 * std::sin(3 * u - phase)) * light + grain);
    }
  }
  const FREE_IMAGE_FORMAT fif = format == TextureFormat::kPng     ? FIF_PNG
                                : format == TextureFormat::kTarga ? FIF_TARGA
                                                                  : FIF_JPEG;
  const bool saved =
      FreeImage_Save(fif, bitmap, path.c_str(), format == TextureFormat::kJpeg ? JPEG_QUALITYGOOD : 0) != FALSE;
  FreeImage_Unload(bitmap);
  return saved;
}

bool SaveGradientPng(const std::string& path, int side) {
  FIBITMAP* bitmap = FreeImage_Allocate(side, side, 24);
  if (bitmap == nullptr) return false;
  for (int y = 0; y < side; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < side; ++x) {
      line[3 * x + FI_RGBA_RED] = Channel(x * 255.0 / side);
      line[3 * x + FI_RGBA_GREEN] = Channel((x + y) * 127.0 / side);
      line[3 * x + FI_RGBA_BLUE] = Channel(y * 255.0 / side);
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != FALSE;
  FreeImage_Unload(bitmap);
  return saved;
}

bool DecodeOnly(const std::string& path) {
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) return false;
  FIBITMAP* bitmap = FreeImage_Load(format, path.c_str(), 0);
  if (bitmap == nullptr) return false;
  FreeImage_Unload(bitmap);
  return true;
}

bool WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string CpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel gives this figure in kB after the 8-character label, and stod stops at the unit:
    // "RssAnon: 2048 kB" becomes 2,097,152 bytes.
    if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) * 1024;
  }
  return 0;
}

}  // namespace morvex::bench
