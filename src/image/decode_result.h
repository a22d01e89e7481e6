#pragma once

namespace morvex {

// What a decoder made of a file's bytes: a picture, or which check refused it.
enum class [[nodiscard]] DecodeResult {
  kDecoded,
  kCutShort,     // the data ends before the picture does
  kBadHeader,    // the header is not the format's, or a field is out of its range
  kBadData,      // the pixel data breaks the format's rules (a bad code, a run past the picture)
  kTooLarge,     // the header claims more pixels than any image is allowed
  kUnsupported,  // a variant the format's definition allows that is not read
  kNoMemory,     // no memory for the picture
};

}  // namespace morvex
