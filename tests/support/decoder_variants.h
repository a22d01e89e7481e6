#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

// A file for the decoder tests and seed corpora, built from bytes (or, for JPEG,
// written by libjpeg), with a name that says which variant it is.
struct VariantFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The variants of each format that users have: every depth, layout, coding and
// orientation the decoders read, at small odd sizes that exercise row padding.
std::vector<VariantFile> TargaVariants();
std::vector<VariantFile> BitmapVariants();
std::vector<VariantFile> PcxVariants();
std::vector<VariantFile> JpegVariants();

// A variant that the image library reads otherwise than the format defines it,
// or refuses though it is whole, beside its twin: the same picture in a plainer
// variant that the library reads as defined.
struct VariantTwin {
  std::string name;
  std::vector<std::uint8_t> variant;
  std::vector<std::uint8_t> twin;
};
std::vector<VariantTwin> TargaTwins();
std::vector<VariantTwin> BitmapTwins();

// Damaged files that the image library reads, filling what is missing: files
// that end before their last pixel, and headers the format does not allow.
std::vector<VariantFile> BitmapDamaged();
std::vector<VariantTwin> PcxTwins();
std::vector<VariantFile> PcxDamaged();

// An 18-byte TGA header with no image ID, the colour map at `firstEntry` of
// `mapLength` entries of `entryBits`, placed at the origin, descriptor 0.
std::vector<std::uint8_t> TargaHeader(std::uint8_t colorMapType, std::uint8_t type, std::uint16_t firstEntry,
                                      std::uint16_t mapLength, std::uint8_t entryBits, std::uint16_t width,
                                      std::uint16_t height, std::uint8_t pixelBits);

// Files that crashed or overran the image library: a JPEG whose Exif directory
// claims 0xFFFF entries, and a 64 x 64 TGA whose TGA 2.0 extension area points
// its postage stamp at two size bytes just before the footer.
std::vector<std::uint8_t> ExifCountJpeg();
std::vector<std::uint8_t> EmptyPostageStampTarga();

// A JPEG of five channels of no known meaning: the image library makes a bitmap
// of one byte a pixel for it and has libjpeg write five bytes a pixel into it.
std::vector<std::uint8_t> FiveChannelJpeg();

// A black progressive grey JPEG of `side` x `side` whose smallest scan (with the
// Huffman table before it) is repeated `copies` times more before the end.
std::vector<std::uint8_t> ScanFloodJpeg(int side, int copies);

// A 16 x 16 baseline JPEG whose frame header claims `width` x `height`.
std::vector<std::uint8_t> ClaimingJpeg(std::uint16_t width, std::uint16_t height);

// A small baseline JPEG of `width` x `height`, 4:2:0, of a colour pattern.
std::vector<std::uint8_t> PatternJpeg(int width, int height, int quality = 90);

// A hundred files of all six formats for whole runs, named with their
// extensions: each format's variants at sides that are powers of two from 16 to
// 256, so that they become textures, some with alpha, and a few that a run
// refuses (sides that are not powers of two or too short, damaged files). The
// same bytes every time.
std::vector<VariantFile> MixedSet();

}  // namespace morvex::testing
