#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvex {

// A file's bytes in memory, read by the image library through ImageByteStreamIO
// with the same results as from the file itself. The library's own memory
// stream copies a read item by item (a TGA row pixel by pixel), which costs more
// than the file it replaces; this one copies each read at once.
struct ImageByteStream {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// The library's reading procedures for an ImageByteStream handed as the handle.
// They keep no state of their own, so streams may be read at the same time.
FreeImageIO ImageByteStreamIO();

}  // namespace morvex
