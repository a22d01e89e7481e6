#pragma once

namespace morvex {

// What a decoder made of a file's bytes: a picture, or why there is none.
enum class [[nodiscard]] DecodeResult { kDecoded, kUnreadable, kTooLarge, kNoMemory };

}  // namespace morvex
