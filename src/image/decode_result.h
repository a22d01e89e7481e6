#pragma once

// What a decoder made of a file's bytes: the picture, or why there is none.
enum class [[nodiscard]] DecodeResult{kDecoded, kUnreadable, kTooLarge, kNoMemory};
