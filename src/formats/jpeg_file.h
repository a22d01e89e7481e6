#pragma once

#include <cstdint>
#include <span>

#include "formats/image_size.h"

namespace morvex {

// A JPEG file: the start of image, marker segments (a marker, a big-endian
// length that counts itself, the payload), the frame header (SOF) with the
// picture's size, scans of entropy-coded data, the end of image.
constexpr std::uint8_t kJpegMarker = 0xFF;
constexpr std::uint8_t kJpegStartOfImage = 0xD8;
constexpr std::uint8_t kJpegEndOfImage = 0xD9;
constexpr std::uint8_t kJpegStartOfScan = 0xDA;

// Whether the file begins with the start of image marker.
bool LooksLikeJpeg(std::span<const std::uint8_t> file);

enum class JpegFrameResult { kFound, kCutShort, kBroken };

// The size in the first frame header, found by walking the segments the way
// the decoder finds its markers (bytes before a marker, fill bytes and a
// stuffed zero are passed over). kCutShort when the file ends before it;
// kBroken when a scan, the end or a second start of image comes first, or a
// segment's length is less than its own.
[[nodiscard]] JpegFrameResult ReadJpegFrameSize(std::span<const std::uint8_t> file, ImageSize& size);

}  // namespace morvex
