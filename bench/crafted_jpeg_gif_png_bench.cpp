// The worst small files per decoder: how long each holds a decode, next to
// decoding a whole picture of the size it claims.
#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "measure.h"
#include "opaque_sink.h"
#include "sections.h"
#include "image/gif_decoder.h"
#include "image/jpeg_decoder.h"
#include "image/pixel_image.h"
#include "image/png_decoder.h"
#include "support/decoder_variants.h"
#include "support/gif_files.h"

namespace morvex::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Decoder = DecodeResult (*)(std::span<const std::uint8_t>, PixelImage&);

// Claimed pictures have 67,108,864 pixels, 256 MiB once decoded to 32 bits each.
constexpr std::uint32_t kSide = 8192;

// Without a default label, a compiler that checks switches can point out an enumerator added
// later; the empty text is left for values outside the list.
const char* Verdict(DecodeResult result) {
  switch (result) {
    case DecodeResult::kDecoded: return "read";
    case DecodeResult::kCutShort: return "cut short";
    case DecodeResult::kBadHeader: return "bad header";
    case DecodeResult::kBadData: return "bad data";
    case DecodeResult::kTooLarge: return "too large";
    case DecodeResult::kUnsupported: return "unsupported";
    case DecodeResult::kNoMemory: return "no memory";
  }
  return "";
}

// PNG stores its numbers high byte first: 8192 becomes 0, 0, 0x20, 0.
void PutBig32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so the start is noted after the
  // length has been written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A 16-bit RGBA PNG of `side` x `side` black pixels, its first `rows` rows
// deflated at the best ratio: the largest picture the smallest PNG can hold,
// or with fewer rows one whose stream ends early.
Bytes BlackPng(std::uint32_t side, std::uint32_t rows) {
  Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
  Bytes header;
  PutBig32(header, side);
  PutBig32(header, side);
  // Bit depth 16 and colour type 6 (RGBA), then compression, filter and interlace methods, all 0.
  header.insert(header.end(), {16, 6, 0, 0, 0});
  PutChunk(file, "IHDR", header);
  z_stream stream{};
  deflateInit(&stream, 9);
  // One filter byte, 0 for none, and 8 bytes for each pixel: 65,537 bytes at a side of 8192. The
  // same buffer serves as input for all rows, so the raw picture is never held whole.
  const Bytes row(1 + std::size_t{side} * 8, 0);
  Bytes compressed(1 << 20);
  Bytes data;
  for (std::uint32_t y = 0; y < rows; ++y) {
    stream.next_in = const_cast<Bytef*>(row.data());  // only read
    stream.avail_in = static_cast<uInt>(row.size());
    // The last row given ends the stream properly, checksum included, even when the header claims
    // more rows. This needs `rows` to be at least 1.
    const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer may mean that more is waiting, so the same row goes round
    // again; space left over shows that the row has been taken in.
    do {
      stream.next_out = compressed.data();
      stream.avail_out = static_cast<uInt>(compressed.size());
      deflate(&stream, flush);
      data.insert(data.end(), compressed.data(), stream.next_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  PutChunk(file, "IDAT", data);
  PutChunk(file, "IEND", {});
  return file;
}

// The verdict shown is that of the last run. A `whole` of 0 prints a dash instead of a ratio, and
// a refused file may leave no pixels, hence the test before the first is read.
void Row(const std::string& what, const Bytes& file, Decoder decode, int runs, double whole) {
  DecodeResult result = DecodeResult::kDecoded;
  const double seconds = Median(runs, [&] {
    PixelImage image;
    result = decode(file, image);
    if (!image.pixels.empty()) Consume(image.pixels[0]);
  });
  PrintRow(what, {std::to_string(file.size()) + " B", Time(seconds), Verdict(result),
                  whole > 0 ? Ratio(seconds / whole) : std::string("-")});
}

// Each run starts from an empty image, so allocating and freeing the pixels count towards the
// time, as they do in Row; the two must stay alike for the ratio to mean anything.
double WholeTime(const Bytes& file, Decoder decode, int runs) {
  return Median(runs, [&] {
    PixelImage image;
    static_cast<void>(decode(file, image));
    if (!image.pixels.empty()) Consume(image.pixels[0]);
  });
}

}  // namespace

void CraftedJpegGifPngSection() {
  PrintHeading("Crafted files, one decode each (8192 x 8192 claimed)", {"file", "time", "verdict", "x whole"});
  // The whole pictures the crafted files are measured against.
  const Bytes progressive = testing::ScanFloodJpeg(static_cast<int>(kSide), 0);
  // Each format's whole picture is timed first, because the rows after it divide by that time.
  const double wholeJpeg = WholeTime(progressive, DecodeJpeg, 3);
  PrintRow("  JPEG: progressive grey, black",
           {std::to_string(progressive.size()) + " B", Time(wholeJpeg), "read", Ratio(1)});
  Row("  JPEG: 10,000 copies of its smallest scan", testing::ScanFloodJpeg(static_cast<int>(kSide), 10000), DecodeJpeg,
      3, wholeJpeg);
  Row("  JPEG: 250 copies, the most scans read", testing::ScanFloodJpeg(static_cast<int>(kSide), 250), DecodeJpeg, 3,
      wholeJpeg);
  Row("  JPEG: a 16 x 16 file claiming the size", testing::ClaimingJpeg(kSide, kSide), DecodeJpeg, 5, wholeJpeg);

  const Bytes flat = testing::FlatGif(kSide);
  const double wholeGif = WholeTime(flat, DecodeGif, 3);
  PrintRow("  GIF: one colour, the longest strings",
           {std::to_string(flat.size()) + " B", Time(wholeGif), "read", Ratio(1)});
  Row("  GIF: 1.5 KB of zero codes claiming it", testing::ClaimingGif(kSide), DecodeGif, 5, wholeGif);
  // Multiplying before dividing keeps the cut exact in whole numbers: 1,005 bytes would give 603.
  // The header still claims the full picture.
  Row("  GIF: the whole picture cut to 60 %",
      Bytes(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(flat.size() * 6 / 10)), DecodeGif, 3, wholeGif);

  const Bytes black = BlackPng(kSide, kSide);
  const double wholePng = WholeTime(black, DecodePng, 3);
  PrintRow("  PNG: 16-bit RGBA, black", {std::to_string(black.size()) + " B", Time(wholePng), "read", Ratio(1)});
  // The header claims 8192 rows while the stream holds 4096 and then ends regularly, so this is a
  // short picture rather than a damaged stream.
  Row("  PNG: the same, its stream ending halfway", BlackPng(kSide, kSide / 2), DecodePng, 3, wholePng);
  PrintNote(
      "a refusal's time is from the file's bytes in memory to the verdict; x whole is over the whole picture's decode");
}

}  // namespace morvex::bench
