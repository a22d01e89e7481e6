// The decoders against the independent readers (support/independent_readers.h
// says which is the oracle for what), over arbitrary bytes: `make agreement`
// runs it from each seed corpus. A disagreement is no crash: the input is kept
// in $MORVEX_FINDINGS/<class>/<message>/ (findings/ by default), with a line in
// that folder's reasons.txt, at most kKeptPerClass a folder, and the run goes
// on; only a fault in a decoder or a reader stops it.
//
// The classes settled, as the format and the readers people use (djpeg,
// Pillow, giflib, libpng) have them, are left out where they are compared,
// each with why: what the program refuses as damaged that a reader fills in,
// and variants a reader does not read or reads otherwise.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "formats/bitmap_file.h"
#include "formats/gif_file.h"
#include "formats/targa_file.h"
#include "image/bitmap_decoder.h"
#include "image/gif_decoder.h"
#include "image/image_format.h"
#include "image/image_header_size.h"
#include "image/jpeg_decoder.h"
#include "image/png_decoder.h"
#include "image/targa_decoder.h"
#include "support/independent_readers.h"

namespace morvex {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr int kKeptPerClass = 10;

const char* Name(DecodeResult result) {
  switch (result) {
    case DecodeResult::kDecoded: return "decodes";
    case DecodeResult::kCutShort: return "cut_short";
    case DecodeResult::kBadHeader: return "bad_header";
    case DecodeResult::kBadData: return "bad_data";
    case DecodeResult::kTooLarge: return "too_large";
    case DecodeResult::kUnsupported: return "unsupported";
    case DecodeResult::kNoMemory: return "no_memory";
  }
  return "?";
}

// What the harness found about one input: the class it belongs to, empty for
// agreement, and the detail for its line.
struct Finding {
  std::string kind;
  std::string detail;
  bool pixels = false;  // the detail is where pixels differ, not a reader's message
};

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// A reader's message as a folder name, its numbers left out, so that the
// inputs a class keeps are spread over the messages.
std::string MessageFolder(const std::string& detail) {
  const std::string last = detail.substr(detail.rfind("; ") == std::string::npos ? 0 : detail.rfind("; ") + 2);
  std::string name;
  for (char c : last.substr(0, 48)) {
    if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name.empty() ? "-" : name;
}

void Keep(Bytes input, const Finding& finding) {
  const std::string kind = finding.kind + "/" + (finding.pixels ? "-" : MessageFolder(finding.detail));
  static std::map<std::string, int> kept;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::uint8_t byte : input) hash = (hash ^ byte) * 1099511628211ull;
  const std::string name = Hex(hash);
  const char* root = std::getenv("MORVEX_FINDINGS");
  const std::filesystem::path folder = std::filesystem::path(root != nullptr ? root : "findings") / kind;
  if (std::filesystem::exists(folder / name) || ++kept[kind] > kKeptPerClass) return;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  std::ofstream(folder / "reasons.txt", std::ios::app) << name << ' ' << input.size() << "B " << finding.detail << '\n';
}

// The first pixel two pictures differ at, or empty when they are the same.
// With `alphaWhereClear`, a pixel the oracle gives alpha 0 is compared by its
// alpha alone (stb_image leaves a transparent GIF pixel black).
std::string FirstDifference(const PixelImage& oracle, const PixelImage& decoded, bool alphaWhereClear = false) {
  if (oracle.width != decoded.width || oracle.height != decoded.height) {
    return "size " + std::to_string(oracle.width) + "x" + std::to_string(oracle.height) + " against " +
           std::to_string(decoded.width) + "x" + std::to_string(decoded.height);
  }
  for (std::size_t i = 0; i < oracle.pixels.size(); ++i) {
    const std::uint32_t want = oracle.pixels[i], got = decoded.pixels[i];
    if (alphaWhereClear && want >> 24 == 0 ? got >> 24 != 0 : want != got) {
      return "pixel " + std::to_string(i) + ": oracle " + Hex(want).substr(8) + ", program " + Hex(got).substr(8);
    }
  }
  return {};
}

// stb_image reads no arithmetic coding (the frame markers C9 to CF, less CC).
bool Arithmetic(Bytes input) {
  for (std::size_t i = 0; i + 1 < input.size(); ++i) {
    if (input[i] != 0xFF) continue;
    const std::uint8_t code = input[i + 1];
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) return code >= 0xC9;
  }
  return false;
}

// The warnings the program reads through, the library's picture being the
// file's (jpeg_decoder.cpp says why for each).
bool ReadThrough(const std::string& warning) {
  for (const char* words : {"extraneous bytes before marker", "unknown JFIF revision", "Unknown Adobe color transform",
                            "Invalid SOS parameters", "Inconsistent progression sequence", "instead of RST"}) {
    if (warning.find(words) != std::string::npos) return true;
  }
  return false;
}

Finding CompareJpeg(Bytes input, DecodeResult result, const PixelImage& decoded) {
  const bool read = result == DecodeResult::kDecoded;
  std::string refusal;
  const std::optional<testing::TurboJpegReading> turbo = testing::ReadWithTurboJpeg(input, &refusal);
  if (!turbo) {
    // Beyond TurboJPEG, read on purpose: a marker segment the library does
    // not know, stepped over, and two channels, which it has no pixel format for.
    if (refusal.starts_with("Unsupported marker type") || refusal.find("subsampling type") != std::string::npos) {
      return {};
    }
    if (read) return {"jpeg_decodes_turbojpeg_refuses", refusal};
    return {};
  }
  if (!read) {
    // TurboJPEG keeps the first warning of a pass alone, and the program
    // refuses on the data running out or a code no table has, which may come
    // after it: only a file it reads without a word is a finding.
    if (!turbo->warning.empty()) return {};
    // A segment length below its own two bytes: libjpeg reads on from there
    // as stray bytes, stb_image refuses the file as the program does.
    if (result == DecodeResult::kBadHeader && !testing::ReadWithStb(input)) return {};
    return {std::string("jpeg_") + Name(result) + "_turbojpeg_reads", turbo->warning};
  }
  // The end of the file alone is missing data or not as the decoding is at
  // when it comes, which the program tells (a missing end of image after the
  // last row takes nothing): only a scan that meets a marker before its last
  // block is a finding.
  if (turbo->warning.find("premature end of data segment") != std::string::npos) {
    return {"jpeg_decodes_turbojpeg_ran_out", turbo->warning};
  }
  if (turbo->warning.find("Premature end of JPEG file") != std::string::npos) return {};
  if (const std::string at = FirstDifference(turbo->image, decoded); !at.empty()) {
    return {"jpeg_pixels_differ_turbojpeg", at + (turbo->warning.empty() ? "" : "; warning " + turbo->warning), true};
  }
  if (!turbo->warning.empty()) {
    if (ReadThrough(turbo->warning)) return {};
    return {"jpeg_decodes_turbojpeg_warns", turbo->warning};
  }
  // stb_image where TurboJPEG reads the file whole (it fills what is
  // damaged), but for arithmetic coding, which it does not read.
  if (Arithmetic(input)) return {};
  const std::optional<PixelImage> stb = testing::ReadWithStb(input);
  if (!stb) return {};  // two channels and markers it does not know are beyond it
  if (stb->width != decoded.width || stb->height != decoded.height) {
    return {"jpeg_size_differs_stb", FirstDifference(*stb, decoded), true};
  }
  // Pixels are not compared: the fast transform and plain upsampling differ
  // from stb_image's by 20 levels and more on a fuzzed picture's noise, and
  // the fast transform by 70 on its largest coefficients (as djpeg -dct fast
  // -nosmooth does from djpeg), which TurboJPEG, with the same flags, checks.
  return {};
}

// The file up to the end of its first image's data, then the trailer: all
// that the program reads of it.
std::vector<std::uint8_t> FirstImageOnly(Bytes input) {
  GifLayout layout;
  if (!WalkGif(input, layout) || !layout.first) return {input.begin(), input.end()};
  std::size_t at = layout.first->codeSize + 1;
  while (at < input.size() && input[at] != 0) at += input[at] + 1u;
  std::vector<std::uint8_t> bytes(input.begin(),
                                  input.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, input.size())));
  bytes.push_back(kGifTrailer);
  return bytes;
}

Finding CompareGif(Bytes input, DecodeResult result, const PixelImage& decoded) {
  // giflib reads any version; the program, stb_image and the image library two.
  if (input.size() < 6 || (input[4] != '7' && input[4] != '9') || input[5] != 'a') return {};
  if (result != DecodeResult::kDecoded) {
    // A code past the table's next entry: giflib spells a string for it
    // anyway, Pillow and stb_image refuse the file as the program does.
    if (result == DecodeResult::kBadData || !testing::ReadWithGiflib(input)) return {};
    return {std::string("gif_") + Name(result) + "_giflib_reads", ""};
  }
  // giflib refuses a whole file for damage in a later image, which neither
  // the program nor Pillow reads.
  std::size_t past = 0;
  const std::optional<PixelImage> giflib = testing::ReadWithGiflib(FirstImageOnly(input), &past);
  if (!giflib) return {"gif_decodes_giflib_refuses", ""};
  // Indices past the colour table have no colour in giflib's reading.
  if (past == 0) {
    if (const std::string at = FirstDifference(*giflib, decoded); !at.empty()) {
      return {"gif_pixels_differ_giflib", at, true};
    }
  }
  // stb_image's refusals are not compared: it refuses an image without a
  // colour table (Pillow and the program read it in greys), one that reaches
  // past the screen (Pillow widens the screen, the program reads the image
  // alone) and codes past the last pixel, which giflib and Pillow stop before.
  const std::optional<PixelImage> stb = testing::ReadWithStb(input);
  if (stb && past == 0 && stb->width == decoded.width && stb->height == decoded.height) {
    if (const std::string at = FirstDifference(*stb, decoded, true); !at.empty()) {
      return {"gif_pixels_differ_stb", at, true};
    }
  }
  return {};
}

// What the chunks say about how the readers differ.
struct PngTraits {
  bool colorSpace = false;    // gAMA, sRGB or iCCP: the program corrects the gamma, the readers do not
  bool badCrc = false;        // an ancillary chunk that libpng and libspng drop, stb_image applies
  bool shortPalette = false;  // indices past it: black to libspng and the program, what stb_image held before
  bool damaged = false;       // a critical chunk of a wrong CRC or unknown, a type not of letters, no
                              // IEND: libpng refuses it, libspng reads
};

PngTraits ReadPngTraits(Bytes input) {
  PngTraits traits;
  traits.damaged = true;
  std::uint8_t depth = 8;
  bool data = false;
  for (std::size_t at = 8; at + 12 <= input.size();) {
    const std::uint32_t length = std::uint32_t{input[at]} << 24 | std::uint32_t{input[at + 1]} << 16 |
                                 std::uint32_t{input[at + 2]} << 8 | input[at + 3];
    if (length > input.size() - at - 12) break;
    const std::string type(reinterpret_cast<const char*>(input.data() + at + 4), 4);
    const std::uint8_t* crc = input.data() + at + 8 + length;
    const auto stored = std::uint32_t{crc[0]} << 24 | std::uint32_t{crc[1]} << 16 | std::uint32_t{crc[2]} << 8 | crc[3];
    const bool crcRight = crc32(0, input.data() + at + 4, length + 4) == stored;
    if (!std::ranges::all_of(type, [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; })) break;
    if (type == "IEND") {
      traits.damaged = !crcRight;
      break;
    }
    // A critical chunk (its first letter a capital) of a wrong CRC, or one
    // the format does not have.
    const bool critical = std::isupper(static_cast<unsigned char>(type[0])) != 0;
    if (critical && (!crcRight || (type != "IHDR" && type != "PLTE" && type != "IDAT"))) break;
    if (type == "IDAT") {
      data = true;
    } else if (!data) {
      traits.badCrc = traits.badCrc || !crcRight;
      if (type == "IHDR" && length >= 9) depth = input[at + 16];
      if (type == "PLTE" && length / 3 < (1u << std::min<unsigned>(depth, 8))) traits.shortPalette = true;
      traits.colorSpace = traits.colorSpace || type == "gAMA" || type == "sRGB" || type == "iCCP";
    }
    at += std::size_t{length} + 12;
  }
  return traits;
}

// libspng's verdict on every file, but for the damage it reads and libpng
// refuses, as the program does (Pillow reads it too).
Finding ComparePng(Bytes input, DecodeResult result, const PixelImage& decoded) {
  const bool read = result == DecodeResult::kDecoded;
  const PngTraits traits = ReadPngTraits(input);
  const std::optional<PixelImage> spng = testing::ReadWithSpng(input);
  if (spng && !read && traits.damaged) return {};
  if (spng.has_value() != read) {
    return {std::string("png_") + Name(result) + (spng ? "_spng_reads" : "_spng_refuses"), ""};
  }
  if (!read || traits.colorSpace) return {};
  if (const std::string at = FirstDifference(*spng, decoded); !at.empty()) return {"png_pixels_differ_spng", at, true};
  // stb_image checks no CRC and fills a cut file: its pixels alone.
  const std::optional<PixelImage> stb = testing::ReadWithStb(input);
  if (!stb || traits.badCrc || traits.shortPalette) return {};
  if (const std::string at = FirstDifference(*stb, decoded); !at.empty()) return {"png_pixels_differ_stb", at, true};
  return {};
}

// TGA and BMP have stb_image alone, which fills a cut file, takes headers the
// format does not allow (a depth the image type does not have) and reads
// several variants otherwise (independent_readers_test.cpp names them):
// pixels where it reads the variant as the format says, and damage it reads
// the program refuses.
bool StbReadsOtherwise(ImageKind kind, Bytes input) {
  if (kind == ImageKind::kTarga) {
    TargaHeader header;
    if (!ReadTargaHeader(input, header)) return true;
    // Right to left, not flipped; 15- and 16-bit map entries and indices, a
    // map whose first entry is not 0, and indices past the map (black to the
    // program, as past a PNG's or GIF's table; the first entry to stb_image),
    // coloured otherwise.
    return header.RightOrigin() || (header.Kind() == kTargaColorMapped &&
                                    (header.entryBits <= 16 || header.pixelBits == 16 || header.firstEntry != 0 ||
                                     header.mapLength < (1u << std::min<unsigned>(header.pixelBits, 16))));
  }
  BitmapHeader header;
  if (ReadBitmapHeader(input, header) != HeaderRead::kRead) return true;
  // OS/2 colour tables left unset, 16-bit samples widened otherwise, indices
  // past a short colour table coloured otherwise: one shorter than its
  // pixels can index, by its count or by the room before the pixels.
  if (header.IsCore() || header.IsOs2() || header.bitCount == 16) return true;
  if (header.bitCount > 8) {
    // Bit fields of fewer than 8 bits, widened otherwise as 16-bit samples are.
    return header.HasBitFields() &&
           std::ranges::any_of(header.masks, [](std::uint32_t mask) { return mask != 0 && std::popcount(mask) < 8; });
  }
  const std::size_t room = header.pixelsOffset > header.HeadersEnd()
                               ? (header.pixelsOffset - header.HeadersEnd()) / header.PaletteEntryBytes()
                               : 0;
  const std::size_t full = std::size_t{1} << header.bitCount;
  return (header.colorsUsed != 0 && header.colorsUsed < full) || room < full;
}

Finding CompareWithStb(ImageKind kind, Bytes input, DecodeResult result, const PixelImage& decoded) {
  const char* format = kind == ImageKind::kTarga ? "tga" : "bmp";
  // A GIF that ends in the TGA footer is a TGA to the program, a GIF to
  // stb_image, which sets its screen aside whatever its size.
  if (LooksLikeGif(input)) return {};
  const std::optional<PixelImage> stb = testing::ReadWithStb(input);
  // stb_image also reads map entries of 8 bits, which the format does not
  // have and Pillow refuses, as the program does (unsupported).
  if (!stb || result == DecodeResult::kCutShort || result == DecodeResult::kBadHeader ||
      (kind == ImageKind::kTarga && result == DecodeResult::kUnsupported)) {
    return {};
  }
  if (result != DecodeResult::kDecoded) return {std::string(format) + "_" + Name(result) + "_stb_reads", ""};
  if (StbReadsOtherwise(kind, input)) return {};
  if (const std::string at = FirstDifference(*stb, decoded); !at.empty()) {
    return {std::string(format) + "_pixels_differ_stb", at, true};
  }
  return {};
}

}  // namespace
}  // namespace morvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  const Bytes input(data, size);
  // As the decoders' own targets: no sizes past what a texture can have.
  if (size > 1 << 20) return 0;
  const std::optional<ImageKind> kind = IdentifyImage(input);
  ImageSize claimed;
  // The readers set a picture aside at the size a header claims: none unknown.
  // A GIF's walk stops at a block it does not know, where stb_image sets the
  // screen aside and stops too.
  if (!kind) return 0;
  if (!ReadImageHeaderSize(*kind, input, claimed)) {
    if (*kind != ImageKind::kGif || size < 10) return 0;
    claimed = {std::uint32_t{input[6]} | std::uint32_t{input[7]} << 8,
               std::uint32_t{input[8]} | std::uint32_t{input[9]} << 8};
  }
  if (claimed.Pixels() > 1 << 20) return 0;
  PixelImage decoded;
  Finding finding;
  switch (*kind) {
    case ImageKind::kJpeg: finding = CompareJpeg(input, DecodeJpeg(input, decoded), decoded); break;
    case ImageKind::kGif: finding = CompareGif(input, DecodeGif(input, decoded), decoded); break;
    case ImageKind::kPng: finding = ComparePng(input, DecodePng(input, decoded), decoded); break;
    case ImageKind::kTarga: finding = CompareWithStb(*kind, input, DecodeTarga(input, decoded), decoded); break;
    case ImageKind::kBitmap: finding = CompareWithStb(*kind, input, DecodeBitmap(input, decoded), decoded); break;
    case ImageKind::kPcx: break;
  }
  if (!finding.kind.empty()) Keep(input, finding);
  return 0;
}
