// The most work a small file can cause each decoder: files crafted to claim a
// large picture from few bytes, or to make the decoder walk far for little,
// next to an ordinary file of the same claimed size in the same format.
#include <span>
#include <string>
#include <vector>

#include "measure.h"
#include "opaque_sink.h"
#include "sections.h"
#include "image/bitmap_decoder.h"
#include "image/pcx_decoder.h"
#include "image/pixel_image.h"
#include "image/targa_decoder.h"

namespace morvex::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Decoder = DecodeResult (*)(std::span<const std::uint8_t>, PixelImage&);

// The side suits the formats used here: 4096 x 4096 is 16,777,216 pixels, which packets of 128
// divide without remainder, and rows of 4096 bytes need no padding in a BMP.
constexpr unsigned kSide = 4096;

// Low byte first, the order of all three formats here: 0x1234 is appended as 0x34, 0x12. Bits
// above the sixteenth are dropped by the casts.
void Put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Dividing x by 3 gives short stretches of equal bytes: row 0 starts 0, 0, 0, 7, 7, 7. The product
// term shifts them further down the picture, and the sum wraps to a byte.
std::uint8_t Pattern(unsigned x, unsigned y) { return static_cast<std::uint8_t>((x / 3) * 7 + y * 13 + (x * y >> 9)); }

// The header is 18 bytes with neither an identifier nor a colour map, so the pixels follow at
// once. The last byte gives the number of alpha bits, 8 for 32-bit pixels.
Bytes TargaHeader(unsigned type, unsigned bits, unsigned width, unsigned height) {
  Bytes out = {0, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(out, width);
  Put16(out, height);
  out.push_back(static_cast<std::uint8_t>(bits));
  out.push_back(bits == 32 ? 8 : 0);
  return out;
}

// Every pixel one repeat packet of 128 grey pixels: 2 bytes for 128 pixels.
Bytes TargaRepeats(std::uint64_t pixels) {
  Bytes out = TargaHeader(11, 8, kSide, kSide);
  // A packet's first byte holds the repeat flag 0x80 and the count less one, so 0xFF stands for
  // 128 pixels. The whole picture takes 131,072 packets, 262,144 bytes after the header.
  for (std::uint64_t i = 0; i < pixels / 128; ++i) out.insert(out.end(), {0xFF, 0x40});
  return out;
}

Bytes TargaStored() {
  Bytes out = TargaHeader(2, 32, kSide, kSide);
  for (unsigned y = 0; y < kSide; ++y) {
    for (unsigned x = 0; x < kSide; ++x) out.insert(out.end(), {Pattern(x, y), Pattern(y, x), 0x40, 0xFF});
  }
  return out;
}

Bytes BitmapHeader(unsigned bits, std::uint32_t compression, unsigned width, unsigned height) {
  Bytes out = {'B', 'M'};
  Put32(out, 0);
  Put32(out, 0);
  // The pixels start at 1078: 14 bytes of file header, 40 of information header and 256 palette
  // entries of 4 bytes.
  Put32(out, 14 + 40 + 1024);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, compression);
  // Pads up to the pixel offset written above, so that whatever a caller appends begins exactly
  // there.
  out.resize(14 + 40 + 1024, 0x55);
  return out;
}

// Run-length rows of runs of 255, each row ended by an end-of-line code.
Bytes BitmapLongRuns() {
  Bytes out = BitmapHeader(8, 1, kSide, kSide);
  for (unsigned y = 0; y < kSide; ++y) {
    // A row takes 17 pairs, as 16 runs cover 4080 pixels; the seventeenth reaches past the right
    // edge.
    for (unsigned x = 0; x < kSide; x += 255) out.insert(out.end(), {255, static_cast<std::uint8_t>(y)});
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

// Rows are written without padding, which holds only while kSide is a multiple of 4.
Bytes BitmapStored() {
  Bytes out = BitmapHeader(8, 0, kSide, kSide);
  for (unsigned y = 0; y < kSide; ++y) {
    for (unsigned x = 0; x < kSide; ++x) out.push_back(Pattern(x, y));
  }
  return out;
}

Bytes PcxHeader(unsigned width, unsigned height, unsigned bytesPerLine) {
  Bytes out(128, 0);
  out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = 8;
  // PCX stores the last column and row, not the size: a width of 4096 is written as 4095, the
  // bytes 0xFF, 0x0F. The first column and row stay 0.
  out[8] = static_cast<std::uint8_t>(width - 1), out[9] = static_cast<std::uint8_t>((width - 1) >> 8);
  out[10] = static_cast<std::uint8_t>(height - 1), out[11] = static_cast<std::uint8_t>((height - 1) >> 8);
  out[65] = 1;
  out[66] = static_cast<std::uint8_t>(bytesPerLine), out[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
  return out;
}

// Must come last: the palette is found by counting 769 bytes back from the file's end, where the
// 0x0C marker stands.
void AddPcxPalette(Bytes& out) {
  out.push_back(0x0C);
  for (unsigned i = 0; i < 768; ++i) out.push_back(static_cast<std::uint8_t>(i));
}

// Lines of `bytesPerLine` bytes, of which the picture uses `width`, in runs of
// 63 of one byte.
Bytes PcxLongRuns(unsigned width, unsigned height, unsigned bytesPerLine) {
  Bytes out = PcxHeader(width, height, bytesPerLine);
  const std::uint64_t bytes = std::uint64_t{height} * bytesPerLine;
  // 0xFF is the run mark 0xC0 with a count of 63. Runs go on across line ends, as 63 divides
  // neither 4096 nor 65534. The 16 x 4096 picture claims 268,427,264 line bytes, which take
  // 4,260,751 pairs.
  for (std::uint64_t i = 0; i < bytes; i += 63) out.insert(out.end(), {0xFF, 0x21});
  AddPcxPalette(out);
  return out;
}

// Lines as an encoder writes them: a run for each stretch of equal bytes.
Bytes PcxOrdinary(unsigned width, unsigned height) {
  Bytes out = PcxHeader(width, height, width);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width;) {
      unsigned run = 1;
      while (x + run < width && run < 63 && Pattern(x + run, y) == Pattern(x, y)) ++run;
      // A lone byte of 0xC0 or more would be read as a count, so it gets a run of 1 in front: 0xC5
      // becomes 0xC1, 0xC5. Smaller lone bytes go out bare.
      if (run > 1 || Pattern(x, y) >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(Pattern(x, y));
      x += run;
    }
  }
  AddPcxPalette(out);
  return out;
}

struct Case {
  std::string name;
  Bytes crafted;
  Bytes ordinary;
  Decoder decode;
};

}  // namespace

void CraftedSection() {
  const std::uint64_t pixels = std::uint64_t{kSide} * kSide;
  Bytes truncated = TargaRepeats(pixels);
  // Takes off one packet of two bytes, so the 128 missing pixels show only at the very end of the
  // data.
  truncated.resize(truncated.size() - 2);
  Bytes bitmapCut = BitmapLongRuns();
  // Takes off the last row's end-of-line code and the end-of-bitmap code, two bytes each; the runs
  // themselves stay.
  bitmapCut.resize(bitmapCut.size() - 4);
  Bytes endAtOnce = BitmapHeader(8, 1, kSide, kSide);
  endAtOnce.insert(endAtOnce.end(), {0, 1});
  std::vector<Case> cases;
  cases.push_back({"TGA, 128-pixel repeat packets", TargaRepeats(pixels), TargaStored(), DecodeTarga});
  cases.push_back({"TGA, the same less its last packet (refused)", truncated, TargaStored(), DecodeTarga});
  cases.push_back({"BMP RLE8, end of bitmap at once", endAtOnce, BitmapStored(), DecodeBitmap});
  cases.push_back({"BMP RLE8, runs of 255", BitmapLongRuns(), BitmapStored(), DecodeBitmap});
  cases.push_back({"BMP RLE8, the same cut in its last row (refused)", bitmapCut, BitmapStored(), DecodeBitmap});
  cases.push_back({"PCX 8-bit, runs of 63", PcxLongRuns(kSide, kSide, kSide), PcxOrdinary(kSide, kSide), DecodePcx});
  cases.push_back({"PCX 16 x 4096, lines of 65534 bytes in runs of 63", PcxLongRuns(16, kSide, 65534),
                   PcxOrdinary(16, kSide), DecodePcx});

  PrintHeading("Crafted files, 4096 x 4096 claimed unless named", {"crafted", "ordinary", "ratio", "file", ""});
  for (const Case& c : cases) {
    PixelImage image;
    // The crafted picture outlives its callable and is released by the first one, whereas the
    // ordinary picture is freed at the end of its own callable.
    const Pair pair = MedianPair(
        5, [&] { ReleaseImage(image); },
        [&] {
          PixelImage ordinary;
          if (c.decode(c.ordinary, ordinary) == DecodeResult::kDecoded) Consume(ordinary.pixels[0]);
        },
        [&] {
          // The pixels are touched only after a successful decode, since a refused file need not
          // leave any.
          if (c.decode(c.crafted, image) == DecodeResult::kDecoded) Consume(image.pixels[0]);
        });
    ReleaseImage(image);
    PrintRow(c.name, {Time(pair.measured), Time(pair.reference), Ratio(pair.measured / pair.reference),
                      MiB(static_cast<double>(c.crafted.size())), ""});
  }
  PrintNote("ordinary: the same claimed picture stored as encoders write it, decoded from memory");
}

}  // namespace morvex::bench
