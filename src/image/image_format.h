#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/image_header_size.h"

namespace morvex {

// Which of the six formats a file holds, told from its content alone, whatever
// its name says: the first whose signature fits, in the order BMP, JPEG, PCX,
// PNG, TGA, GIF. TGA has no signature of its own: a file counts as one when it
// ends in the TGA 2.0 footer, or when its header's fields are within what the
// format allows (LooksLikeTarga). None for anything else.
std::optional<ImageKind> IdentifyImage(std::span<const std::uint8_t> file);

}  // namespace morvex
