#pragma once

#include <cstdint>
#include <span>

namespace morvex {

constexpr std::size_t kPcxHeaderSize = 128;
// The picture's window: left, top, right and bottom, corners inclusive.
constexpr std::size_t kPcxWindowOffset = 4;

// Whether the bytes of a PCX file hold every scan line its header promises, and
// an 8-bit file room for the palette at its end. The image library reads a
// damaged file on into memory never written, so the same file would give
// different pictures from run to run.
bool PcxFileIsWhole(std::span<const std::uint8_t> file);

// The part of PcxFileIsWhole that needs no decoding: the header is there, each
// plane's line holds a row, an 8-bit file has room for its palette, and unencoded
// lines are all in the file. Run-length lines are left to the decoder, which
// decoding them finds whether the file holds them.
bool PcxHeaderFitsFile(std::span<const std::uint8_t> file);

}  // namespace morvex
