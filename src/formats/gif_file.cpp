/*
 * Walks a GIF block by block without decoding pixels, noting where the parts lie. WalkGif reads
 * the screen header, then dispatches on each block's first byte; WalkImage handles images, and
 * other data is passed over by its length bytes. One reader moves forward through it all, so each
 * step must consume its block exactly for the next introducer to be found.
 */
#include "formats/gif_file.h"

#include <algorithm>
#include <array>

#include "bytes/little_endian.h"

namespace morvex {
namespace {

constexpr std::array<std::uint8_t, kGifSignatureLength> kVersion87 = {'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<std::uint8_t, kGifSignatureLength> kVersion89 = {'G', 'I', 'F', '8', '9', 'a'};
constexpr std::uint8_t kColorTableSize = 0x07;

// Each sub-block is a length byte and that many bytes, and a zero length ends the chain: 3, a, b,
// c, 0 moves the reader five bytes.
bool SkipSubBlocks(ByteReader& reader) {
  for (;;) {
    std::uint8_t length = 0;
    if (!reader.ReadU8(length)) return false;
    if (length == 0) return true;
    if (!reader.Skip(length)) return false;
  }
}

bool SkipColorTable(ByteReader& reader, std::uint8_t flags) {
  return (flags & kGifColorTableFlag) == 0 || reader.Skip(3 * GifColorTableEntries(flags));
}

void KeepLarger(ImageSize& size, ImageSize candidate) {
  // On a tie the earlier size stays.
  if (candidate.Pixels() > size.Pixels()) size = candidate;
}

// One image block after its separator; false where the file ends in it.
bool WalkImage(ByteReader& reader, std::size_t control, GifLayout& layout) {
  GifImage image;
  if (!reader.ReadU16(image.left) || !reader.ReadU16(image.top) || !reader.ReadU16(image.width) ||
      !reader.ReadU16(image.height) || !reader.ReadU8(image.flags)) {
    return false;
  }
  // Counted before the rest is checked, so an image whose data is cut short still takes part.
  KeepLarger(layout.largest, {image.width, image.height});
  if ((image.flags & kGifColorTableFlag) != 0) image.table = reader.Position();
  if (!SkipColorTable(reader, image.flags)) return false;
  image.codeSize = reader.Position();
  image.control = control;
  // Set before the pixel data is skipped: a first image that breaks off in its data is still
  // recorded, but one that breaks off in its colour table is not.
  if (!layout.first) layout.first = image;
  return reader.Skip(1) && SkipSubBlocks(reader);
}

}  // namespace

bool LooksLikeGif(std::span<const std::uint8_t> file) {
  return file.size() >= kGifSignatureLength && (std::equal(kVersion87.begin(), kVersion87.end(), file.begin()) ||
                                                std::equal(kVersion89.begin(), kVersion89.end(), file.begin()));
}

// The low three bits give 2 to 256 entries: a value of 7 means 2 << 7.
std::size_t GifColorTableEntries(std::uint8_t flags) { return std::size_t{2} << (flags & kColorTableSize); }

bool WalkGif(std::span<const std::uint8_t> file, GifLayout& layout) {
  layout = {};
  ByteReader reader(file);
  std::uint16_t width = 0, height = 0;
  std::uint8_t flags = 0, background = 0, aspect = 0;
  // Only a file that ends within these first 13 bytes gives false; the signature is passed over,
  // not compared.
  if (!reader.Seek(kGifSignatureLength) || !reader.ReadU16(width) || !reader.ReadU16(height) || !reader.ReadU8(flags) ||
      !reader.ReadU8(background) || !reader.ReadU8(aspect)) {
    return false;
  }
  layout.screen = layout.largest = {width, height};
  if ((flags & kGifColorTableFlag) != 0) {
    layout.globalTable = reader.Position();
    layout.globalEntries = GifColorTableEntries(flags);
  }
  // Holds for every early return below, until a trailer or an unknown block replaces it.
  layout.end = GifEnd::kCutShort;
  if (!SkipColorTable(reader, flags)) return true;
  std::size_t control = 0;
  for (;;) {
    std::uint8_t introducer = 0, label = 0;
    if (!reader.ReadU8(introducer)) return true;
    if (introducer == kGifTrailer) {
      layout.end = GifEnd::kTrailer;
      return true;
    }
    if (introducer == kGifImageBlock) {
      if (!WalkImage(reader, control, layout)) return true;
      // A graphic control serves only the next image; 0 stands for none, as no block starts there.
      control = 0;
    } else if (introducer == kGifExtensionBlock) {
      if (!reader.ReadU8(label)) return true;
      if (label == kGifGraphicControl) control = reader.Position();
      if (!SkipSubBlocks(reader)) return true;
    } else {
      layout.end = GifEnd::kUnknownBlock;
      return true;
    }
  }
}

}  // namespace morvex
