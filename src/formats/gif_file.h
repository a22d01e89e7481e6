#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/image_size.h"

namespace morvex {

// A GIF file: the signature, the logical screen (its sides, flags, background
// and aspect bytes), an optional global colour table, then blocks each
// introduced by one byte (an image, an extension, the trailer). An image is a
// descriptor (left, top, width, height, flags), an optional local colour table,
// the LZW minimum code size and its data; an extension is a label and its data.
// Data comes in sub-blocks: a length byte and that many bytes, up to a zero length.
constexpr std::size_t kGifSignatureLength = 6;
constexpr std::uint8_t kGifImageBlock = 0x2C;
constexpr std::uint8_t kGifExtensionBlock = 0x21;
constexpr std::uint8_t kGifTrailer = 0x3B;
constexpr std::uint8_t kGifGraphicControl = 0xF9;
constexpr std::uint8_t kGifColorTableFlag = 0x80;
constexpr std::uint8_t kGifInterlacedFlag = 0x40;
constexpr std::uint8_t kGifTransparentFlag = 0x01;  // in a graphic control's flags

// Whether the file begins with "GIF87a" or "GIF89a".
bool LooksLikeGif(std::span<const std::uint8_t> file);

// The entries of the colour table that `flags` (the screen's or an image's) describes.
std::size_t GifColorTableEntries(std::uint8_t flags);

// The first image of a file, as its blocks give it.
struct GifImage {
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  std::uint8_t flags = 0;
  std::size_t table = 0;     // offset of its local colour table, 0 when there is none
  std::size_t codeSize = 0;  // offset of its LZW minimum code size
  std::size_t control = 0;   // offset past the label of the graphic control before it, 0 when none
};

enum class GifEnd { kTrailer, kCutShort, kUnknownBlock };

// What one walk over every block records.
struct GifLayout {
  ImageSize screen;
  std::size_t globalTable = 0;  // offset, 0 when there is none
  std::size_t globalEntries = 0;
  std::optional<GifImage> first;
  ImageSize largest;  // the largest of the screen and every image's sides
  GifEnd end = GifEnd::kTrailer;
};

// Walks the blocks from the screen to the trailer, or to where the file ends
// or a byte introduces no known block. False when the file ends before the
// logical screen is whole.
[[nodiscard]] bool WalkGif(std::span<const std::uint8_t> file, GifLayout& layout);

}  // namespace morvex
