// Each decoder next to the image library on the same 256 x 256 texture, both
// from the file's bytes in memory to the record's 32-bit words.
#include <FreeImage.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "bench_files.h"
#include "measure.h"
#include "opaque_sink.h"
#include "sections.h"
#include "image/bitmap_decoder.h"
#include "image/jpeg_decoder.h"
#include "image/pcx_decoder.h"
#include "image/image_loader.h"
#include "support/image_library_oracle.h"
#include "image/targa_decoder.h"

namespace morvex::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Decoder = DecodeResult (*)(std::span<const std::uint8_t>, PixelImage&);

constexpr int kSide = 256;
// The row prints its target as the literal ">= 2x", so a change here needs one there too.
constexpr double kTarget = 2.0;

// Encodes a bitmap the caller keeps and must unload. A failed save returns no bytes.
Bytes Saved(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  Bytes bytes;
  if (FreeImage_SaveToMemory(format, bitmap, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    // The stream owns the buffer `data` points to, so the bytes are copied out before
    // FreeImage_CloseMemory frees it.
    bytes.assign(data, data + size);
  }
  FreeImage_CloseMemory(memory);
  return bytes;
}

// PCX has no saver in the library: run-length lines of `planes` planes, top row
// first, and the 256 colours after the marker for 8 bits.
Bytes SavedPcx(FIBITMAP* bitmap) {
  const unsigned bits = FreeImage_GetBPP(bitmap);
  // Any depth but 24 bits is written as one plane of bytes, so the bitmap has to be 24-bit or
  // 8-bit, and kSide on both sides.
  const int planes = bits == 24 ? 3 : 1;
  Bytes out(128, 0);
  out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = 8;
  // The header holds the last column and row, not the size: 255 is stored as FF 00, low byte
  // first. The bytes per line further down are a true count, 256, stored as 00 01.
  out[8] = (kSide - 1) & 0xFF, out[9] = (kSide - 1) >> 8;
  out[10] = (kSide - 1) & 0xFF, out[11] = (kSide - 1) >> 8;
  out[65] = static_cast<std::uint8_t>(planes);
  out[66] = kSide & 0xFF, out[67] = kSide >> 8;
  // FreeImage's byte order within a pixel depends on the platform, so the offsets come from its
  // constants, listed in the red, green, blue order of PCX planes.
  const int channels[] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
  // FreeImage stores the bottom row first, so counting down gives the top row first.
  for (int y = kSide - 1; y >= 0; --y) {
    const BYTE* line = FreeImage_GetScanLine(bitmap, y);
    for (int plane = 0; plane < planes; ++plane) {
      const auto value = [&](int x) { return planes == 1 ? line[x] : line[3 * x + channels[plane]]; };
      for (int x = 0; x < kSide;) {
        // A count has six bits, hence at most 63, and a run ends with its plane's line. Seventy
        // bytes of 20 become FF 20 C7 20.
        int run = 1;
        while (x + run < kSide && run < 63 && value(x + run) == value(x)) ++run;
        // A byte with its two top bits set would be read as a count, so even a single one gets a
        // count of 1: C5 is written as C1 C5. Other single bytes stand alone.
        if (run > 1 || (value(x) & 0xC0) == 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(value(x));
        x += run;
      }
    }
  }
  if (planes == 1) {
    // The marker and the 768 colour bytes must be the last 769 bytes of the file, where readers
    // look for them.
    out.push_back(0x0C);
    const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
  }
  return out;
}

// The library's own run-length writer ends the last row with an end-of-line code
// before the end of the bitmap, which its reader then refuses; the end-of-line
// code goes.
Bytes ReadableRunLength(Bytes bytes) {
  const Bytes ending = {0, 0, 0, 1};
  // Removes the first two of the four bytes, so 00 00 00 01 becomes 00 01, the end of the bitmap
  // alone. Bytes with another ending, or fewer than four, come back unchanged.
  if (bytes.size() >= 4 && std::equal(ending.begin(), ending.end(), bytes.end() - 4)) {
    bytes.erase(bytes.end() - 4, bytes.end() - 2);
  }
  return bytes;
}

struct Case {
  std::string name;
  Bytes bytes;
  Decoder decode;
};

}  // namespace

void TgaBmpPcxJpegSection() {
  ScratchFolder folder;
  const std::string source = folder.path() + "texture.png";
  SaveTexture(source, kSide, 5);
  FIBITMAP* texture = FreeImage_Load(FIF_PNG, source.c_str(), 0);
  FIBITMAP* alpha = FreeImage_ConvertTo32Bits(texture);
  FIBITMAP* indexed = FreeImage_ColorQuantize(texture, FIQ_WUQUANT);
  // Each case holds its own encoded bytes, so the bitmaps can be unloaded before anything is
  // timed.
  std::vector<Case> cases = {
      {"TGA 24-bit", Saved(texture, FIF_TARGA, 0), DecodeTarga},
      {"TGA 32-bit run-length", Saved(alpha, FIF_TARGA, TARGA_SAVE_RLE), DecodeTarga},
      {"BMP 24-bit", Saved(texture, FIF_BMP, 0), DecodeBitmap},
      {"BMP 8-bit run-length", ReadableRunLength(Saved(indexed, FIF_BMP, BMP_SAVE_RLE)), DecodeBitmap},
      {"PCX 24-bit (3 planes)", SavedPcx(texture), DecodePcx},
      {"PCX 8-bit", SavedPcx(indexed), DecodePcx},
      {"JPEG 4:2:0, quality 75", Saved(texture, FIF_JPEG, JPEG_QUALITYGOOD), DecodeJpeg},
      {"JPEG 4:4:4, quality 90", Saved(texture, FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444), DecodeJpeg},
  };
  FreeImage_Unload(indexed);
  FreeImage_Unload(alpha);
  FreeImage_Unload(texture);

  PrintHeading("256x256 texture, file bytes to 32-bit words", {"decoder", "library", "speed-up", "target", ""});
  for (const Case& c : cases) {
    // Declared outside the timed callables, so the pictures of the last round remain for the
    // comparison, which then costs no measured time.
    PixelImage reference, decoded;
    const Pair pair = MedianPair(
        61, [] {}, [&] { static_cast<void>(testing::LoadWithImageLibrary(c.bytes, reference)); },
        [&] {
          // The first pixel exists only after a successful decode, hence the check before it is
          // read.
          if (c.decode(c.bytes, decoded) == DecodeResult::kDecoded) Consume(decoded.pixels[0]);
        });
    const double speedUp = pair.reference / pair.measured;
    // Two failed reads would leave two equal, empty pictures; the second test keeps them from
    // counting as a match. Wrong pixels fail the verdict whatever the speed.
    const bool same = reference.pixels == decoded.pixels && !decoded.pixels.empty();
    PrintRow(c.name + " (" + std::to_string(c.bytes.size() / 1024) + " KiB)" + (same ? "" : " DIFFERENT PIXELS"),
             {Time(pair.measured), Time(pair.reference), Ratio(speedUp), ">= 2x", Verdict(same && speedUp >= kTarget)});
  }
  PrintNote("the library's figure is today's LoadImage from a file in memory: identification, decoding, 32-bit copy");
}

}  // namespace morvex::bench
