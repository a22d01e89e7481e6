#include "color/table_rows.h"

#include <cstring>

#include "color/palette.h"
#include "platform/vector_units.h"

#if MORVEX_X86_DISPATCH
#include <immintrin.h>
#endif

namespace morvex {
namespace {

template <bool kTransparency>
std::uint8_t LookUpOne(const std::uint8_t* table, std::uint32_t color, std::uint32_t threshold) {
  return kTransparency && color >> 24 < threshold ? kTransparentIndex : table[color & 0xFFFFFF];
}

template <bool kTransparency>
void LookUpPortable(const std::uint8_t* table, const std::uint32_t* colors, std::size_t count, std::uint32_t threshold,
                    std::uint8_t* out) {
  for (std::size_t k = 0; k < count; ++k) out[k] = LookUpOne<kTransparency>(table, colors[k], threshold);
}

#if MORVEX_X86_DISPATCH
// GCC 12's AVX-512 intrinsics start their results from a value it then calls
// uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The gather reads the table's aligned 32-bit words, which never reach past
// its end, and shifts each colour's byte out of its word.
template <bool kTransparency>
__attribute__((target("avx512f"))) void LookUpAvx512(const std::uint8_t* table, const std::uint32_t* colors,
                                                     std::size_t count, std::uint32_t threshold, std::uint8_t* out) {
  const __m512i wordKeys = _mm512_set1_epi32(0xFFFFFC);
  const __m512i byteInWord = _mm512_set1_epi32(3);
  const __m512i limit = _mm512_set1_epi32(static_cast<int>(threshold));
  const __m512i transparent = _mm512_set1_epi32(kTransparentIndex);
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m512i c = _mm512_loadu_si512(colors + k);
    // Sixteen pixels of one colour, as flat areas and backgrounds have, cost
    // one read instead of a gather.
    if (_mm512_cmpneq_epi32_mask(c, _mm512_set1_epi32(static_cast<int>(colors[k]))) == 0) {
      std::memset(out + k, LookUpOne<kTransparency>(table, colors[k], threshold), 16);
      continue;
    }
    // Transparent pixels read nothing: the colours under them may be anything.
    __mmask16 clear = 0;
    if constexpr (kTransparency) clear = _mm512_cmplt_epu32_mask(_mm512_srli_epi32(c, 24), limit);
    const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), static_cast<__mmask16>(~clear),
                                                      _mm512_and_si512(c, wordKeys), table, 1);
    const __m512i shifts = _mm512_slli_epi32(_mm512_and_si512(c, byteInWord), 3);
    const __m512i indices = _mm512_mask_mov_epi32(_mm512_srlv_epi32(words, shifts), clear, transparent);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm512_cvtepi32_epi8(indices));
  }
  LookUpPortable<kTransparency>(table, colors + k, count - k, threshold, out + k);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

bool TableRowPathSupported(TableRowPath path) {
  return path == TableRowPath::kPortable || (path == TableRowPath::kAvx512 && ProcessorRuns(VectorUnit::kAvx512));
}

TableRowPath FastestTableRowPath() {
  static const TableRowPath fastest =
      TableRowPathSupported(TableRowPath::kAvx512) ? TableRowPath::kAvx512 : TableRowPath::kPortable;
  return fastest;
}

void LookUpTableRow(TableRowPath path, const std::uint8_t* table, const std::uint32_t* colors, std::size_t count,
                    std::uint32_t threshold, std::uint8_t* out) {
  // A threshold of 0 makes no pixel transparent: the test is left out.
#if MORVEX_X86_DISPATCH
  if (path == TableRowPath::kAvx512) {
    return threshold == 0 ? LookUpAvx512<false>(table, colors, count, threshold, out)
                          : LookUpAvx512<true>(table, colors, count, threshold, out);
  }
#endif
  static_cast<void>(path);
  return threshold == 0 ? LookUpPortable<false>(table, colors, count, threshold, out)
                        : LookUpPortable<true>(table, colors, count, threshold, out);
}

}  // namespace morvex
