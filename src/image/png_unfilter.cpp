#include "image/png_unfilter.h"

#include <array>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvex {
namespace {

enum Filter : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// The Paeth predictor of left, above and upper left, chosen by masks rather
// than branches, which noise in the picture would mispredict half the time:
// p - a = b - c, p - b = a - c, p - c = a + b - 2c.
inline unsigned Paeth(unsigned a, unsigned b, unsigned c) {
  const int pa = std::abs(static_cast<int>(b) - static_cast<int>(c));
  const int pb = std::abs(static_cast<int>(a) - static_cast<int>(c));
  const int pc = std::abs(static_cast<int>(a + b) - static_cast<int>(2 * c));
  const unsigned takeB = 0u - static_cast<unsigned>(pb <= pc);
  const unsigned takeA = 0u - static_cast<unsigned>((pa <= pb) & (pa <= pc));
  const unsigned bc = c ^ ((b ^ c) & takeB);
  return bc ^ ((a ^ bc) & takeA);
}

#if defined(__SSE2__)

// The W bytes at `p` (4, 8 or 16) in the low end of a register, and back;
// rows have no alignment.
template <std::size_t W>
__m128i Load(const std::uint8_t* p) {
  if constexpr (W == 4) {
    std::int32_t word = 0;
    std::memcpy(&word, p, 4);
    return _mm_cvtsi32_si128(word);
  } else if constexpr (W == 8) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
}

template <std::size_t W>
void Store(std::uint8_t* p, __m128i v) {
  if constexpr (W == 4) {
    const std::int32_t word = _mm_cvtsi128_si32(v);
    std::memcpy(p, &word, 4);
  } else if constexpr (W == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
}

// Each of the register's first S / B pixels of B bytes plus all those before
// it: a prefix sum in doubling steps.
template <int B, int S>
__m128i PixelPrefixSum(__m128i x) {
  x = _mm_add_epi8(x, _mm_slli_si128(x, B));
  if constexpr (2 * B < S) x = _mm_add_epi8(x, _mm_slli_si128(x, 2 * B));
  if constexpr (4 * B < S) x = _mm_add_epi8(x, _mm_slli_si128(x, 4 * B));
  return x;
}

// Sub over whole registers of pixels: the prefix sum of the register's own
// bytes, plus the last pixel unfiltered so far in every pixel's place. That
// carry grows by the prefix sum's last pixel, spread, so the only step that
// waits on the register before is one addition. Returns the bytes done.
template <int B>
std::size_t SubVector(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
  constexpr int kSpan = 16 / B * B;  // the bytes of the whole pixels in a register
  __m128i carry = _mm_setzero_si128();
  std::size_t at = 0;
  for (; at + 16 <= length; at += kSpan) {
    const __m128i sums = PixelPrefixSum<B, kSpan>(Load<16>(in + at));
    Store<16>(out + at, _mm_add_epi8(sums, carry));
    const __m128i last = _mm_srli_si128(_mm_slli_si128(sums, 16 - kSpan), 16 - B);
    carry = _mm_add_epi8(carry, PixelPrefixSum<B, kSpan>(last));
  }
  return at;
}

// Average and Paeth a pixel at a time, left to right, in a register's low
// W bytes: what lies past the pixel's B is stored and then overwritten by the
// next pixel, so the last pixels are left to the scalar code.
template <std::size_t B>
constexpr std::size_t kPixelRegister = B <= 4 ? 4 : 8;

// The format's average rounds down, the instruction's up, and on complements
// one is the other: (a + b) >> 1 = ~avg(~a, ~b). Carried complemented, the left
// pixel waits on an average and a subtraction only.
template <std::size_t B>
std::size_t AverageVector(const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out, std::size_t length) {
  constexpr std::size_t W = kPixelRegister<B>;
  const __m128i ones = _mm_set1_epi8(-1);
  __m128i notLeft = ones;
  std::size_t at = 0;
  for (; at + W <= length; at += B) {
    const __m128i notAbove = _mm_xor_si128(Load<W>(prior + at), ones);
    notLeft = _mm_sub_epi8(_mm_avg_epu8(notLeft, notAbove), Load<W>(in + at));
    Store<W>(out + at, _mm_xor_si128(notLeft, ones));
  }
  return at;
}

// Paeth in 16-bit lanes. With d = b - c and u = a - c the scalar predictor's
// choice is a unless u lies strictly between d and -2d; else b where
// d (2u + d) >= 0, which is 2a >= 2c - d when d > 0 and 2a <= 2c - d when
// d < 0; else c. The bounds come from the row above alone, so the left pixel
// waits on comparisons and a blend, not on the distances.
template <std::size_t B>
std::size_t PaethVector(const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out, std::size_t length) {
  constexpr std::size_t W = kPixelRegister<B>;
  const __m128i zero = _mm_setzero_si128();
  __m128i left = zero, corner = zero;
  std::size_t at = 0;
  for (; at + W <= length; at += B) {
    const __m128i above = _mm_unpacklo_epi8(Load<W>(prior + at), zero);
    const __m128i d = _mm_sub_epi16(above, corner);
    const __m128i minusTwoD = _mm_sub_epi16(zero, _mm_add_epi16(d, d));
    const __m128i low = _mm_add_epi16(corner, _mm_min_epi16(d, minusTwoD));
    const __m128i high = _mm_add_epi16(corner, _mm_max_epi16(d, minusTwoD));
    const __m128i rising = _mm_cmpgt_epi16(d, zero);
    const __m128i falling = _mm_cmpgt_epi16(zero, d);
    // a > middle: 2a >= 2c - d when d > 0, 2a > 2c - d otherwise.
    const __m128i middle = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(_mm_add_epi16(corner, corner), d), rising), 1);
    const __m128i notA = _mm_and_si128(_mm_cmpgt_epi16(left, low), _mm_cmpgt_epi16(high, left));
    const __m128i takeB = _mm_xor_si128(_mm_cmpgt_epi16(left, middle), falling);
    const __m128i bOrC = _mm_xor_si128(corner, _mm_and_si128(takeB, _mm_xor_si128(above, corner)));
    const __m128i predicted = _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, left));
    // Bytewise addition keeps each 16-bit lane's high byte zero.
    left = _mm_add_epi8(_mm_unpacklo_epi8(Load<W>(in + at), zero), predicted);
    corner = above;
    Store<W>(out + at, _mm_packus_epi16(left, left));
  }
  return at;
}

template <std::uint8_t filter, std::size_t B>
std::size_t UnfilterVector(const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out, std::size_t length) {
  if constexpr (filter == kSub) {
    return SubVector<static_cast<int>(B)>(in, out, length);
  } else if constexpr (filter == kAverage) {
    return AverageVector<B>(in, prior, out, length);
  } else {
    return PaethVector<B>(in, prior, out, length);
  }
}

#endif

// Sub, Average and Paeth for a pixel of B bytes: each byte depends on the one a
// pixel to its left, so the left and upper-left pixels are kept in registers
// rather than read back from what was just stored, a pixel at a time. The
// vector code, where it is used, does all but the last pixels.
template <std::uint8_t filter, std::size_t B, bool vector>
void UnfilterPixels(const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out, std::size_t length) {
  std::size_t start = 0;
#if defined(__SSE2__)
  if constexpr (vector && (B == 3 || B == 4 || B == 6 || B == 8)) {
    start = UnfilterVector<filter, B>(in, prior, out, length - length % B);
  }
#endif
  std::array<unsigned, B> left{}, corner{};
  if (start != 0) {
    for (std::size_t k = 0; k < B; ++k) {
      left[k] = out[start - B + k];
      corner[k] = prior[start - B + k];
    }
  }
  for (std::size_t at = start; at + B <= length; at += B) {
    for (std::size_t k = 0; k < B; ++k) {
      const unsigned above = prior[at + k];
      unsigned predicted = 0;
      if constexpr (filter == kSub) {
        predicted = left[k];
      } else if constexpr (filter == kAverage) {
        predicted = (left[k] + above) >> 1;
      } else {
        predicted = Paeth(left[k], above, corner[k]);
      }
      left[k] = (in[at + k] + predicted) & 0xFF;
      corner[k] = above;
      out[at + k] = static_cast<std::uint8_t>(left[k]);
    }
  }
}

template <std::uint8_t filter, bool vector>
void UnfilterBytes(std::size_t bpp, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                   std::size_t length) {
  switch (bpp) {
    case 1: UnfilterPixels<filter, 1, vector>(in, prior, out, length); break;
    case 2: UnfilterPixels<filter, 2, vector>(in, prior, out, length); break;
    case 3: UnfilterPixels<filter, 3, vector>(in, prior, out, length); break;
    case 4: UnfilterPixels<filter, 4, vector>(in, prior, out, length); break;
    case 6: UnfilterPixels<filter, 6, vector>(in, prior, out, length); break;
    default: UnfilterPixels<filter, 8, vector>(in, prior, out, length); break;
  }
}

template <bool vector>
void Unfilter(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
              std::size_t length, std::size_t bpp) {
  if (filter == kNone) {
    std::memcpy(out, in, length);
    return;
  }
  // The compiler turns this loop into vector code by itself.
  if (filter == kUp) {
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prior[i]);
    return;
  }
  if (filter == kSub) {
    UnfilterBytes<kSub, vector>(bpp, in, prior, out, length);
  } else if (filter == kAverage) {
    UnfilterBytes<kAverage, vector>(bpp, in, prior, out, length);
  } else {
    UnfilterBytes<kPaeth, vector>(bpp, in, prior, out, length);
  }
}

}  // namespace

void UnfilterPngRow(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                    std::size_t length, std::size_t bpp) {
  Unfilter<true>(filter, in, prior, out, length, bpp);
}

void UnfilterPngRowScalar(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior, std::uint8_t* out,
                          std::size_t length, std::size_t bpp) {
  Unfilter<false>(filter, in, prior, out, length, bpp);
}

}  // namespace morvex
