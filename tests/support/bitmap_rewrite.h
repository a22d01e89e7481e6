#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvex {

// The image library refuses a BMP whose info header is one of the later, longer
// kinds (V2 to V5, as editors write 32-bit pictures with alpha), though the
// fields it needs are the same. This rewrites such a file's headers in place as
// a file header, the classic 40-byte info header and, for bit-field pixels, the
// three colour masks, ending where the long header ended, so that colours and
// pixels stay where they are. Returns the offset at which the rewritten file
// begins; 0, with nothing changed, for any other file.
std::size_t RewriteAsInfoHeaderBitmap(std::span<std::uint8_t> file);

}  // namespace morvex
