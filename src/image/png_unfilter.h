#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex {

// The row filters, numbered 0 (none) to 4 (Paeth) by a row's first byte.
constexpr std::uint8_t kPngFilterCount = 5;

// Undoes the row's filter into `out`; `prior` is the previous row of the pass
// unfiltered, zero for its first. `bpp` is the bytes of a pixel, 1 for rows of
// fewer than 8 bits a pixel, which count in whole bytes, as the format says.
// Sub, Average and Paeth leave the bytes of a partial last pixel as they were;
// the decoder's rows have none. On processors with SSE2 the common pixel widths
// take vector code.
void UnfilterPngRow(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                    std::size_t length, std::size_t bpp);

// The same a byte at a time on any processor: the vector code's reference.
void UnfilterPngRowScalar(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                          std::size_t length, std::size_t bpp);

}  // namespace morvex
