#pragma once

namespace morvex {

// How reading a format's header ended: read, the file ends inside it, or its
// fields are not the format's.
enum class [[nodiscard]] HeaderRead { kRead, kCutShort, kBad };

}  // namespace morvex
