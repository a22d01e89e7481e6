#include "wal/mip_levels.h"

#include <bit>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "color/color_lookup.h"
#include "color/palette.h"
#include "color/table_rows.h"
#include "image/pixel_image.h"

namespace morvex {
namespace {

// The channel sums of a cell of the picture: the four channels in 16-bit
// fields of one word, in the order of the pixel's bytes, where sums of up to
// 257 pixels cannot overflow. Sums of cells add as plain words, since no field
// carries into the next.
using CellSum = std::uint64_t;

constexpr std::uint64_t kFieldBytes = 0x00FF00FF00FF00FF;

CellSum SumOfPixel(std::uint32_t pixel) {
  const std::uint64_t p = pixel;
  return (p & 0xFF) | (p & 0xFF00) << 8 | (p & 0xFF0000) << 16 | (p & 0xFF000000) << 24;
}

// The packed 0xAARRGGBB word of the truncated means of a cell of 2^shift
// pixels: a power of two, so all fields divide in one shift. The mask drops
// what each field shifts into the one below it.
std::uint32_t Average(CellSum sum, unsigned shift) {
  const std::uint64_t means = sum >> shift & kFieldBytes;
  const std::uint64_t pairs = means | means >> 8;
  return static_cast<std::uint32_t>((pairs & 0xFFFF) | (pairs >> 16 & 0xFFFF0000));
}

// Row `y` of level 1, `count` cells, from the picture's rows `top` and `below`.
void SumLevel1Row(const std::uint32_t* top, const std::uint32_t* below, std::size_t count, CellSum* sums) {
  std::size_t x = 0;
#if defined(__SSE2__)
  // Two cells at a time: the bytes of four pixels of each row widened to
  // 16-bit fields, the rows added, then each cell's two columns.
  const __m128i zero = _mm_setzero_si128();
  for (; x + 2 <= count; x += 2) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + 2 * x));
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
    const __m128i cells = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), cells);
  }
#endif
  for (; x < count; ++x) {
    sums[x] =
        SumOfPixel(top[2 * x]) + SumOfPixel(top[2 * x + 1]) + SumOfPixel(below[2 * x]) + SumOfPixel(below[2 * x + 1]);
  }
}

// The channel sums of a cell of a reduced texture, which may hold millions of
// pixels: one wide field for each channel.
struct WideSum {
  std::uint64_t alpha = 0;
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;

  WideSum& operator+=(const WideSum& other) {
    alpha += other.alpha;
    red += other.red;
    green += other.green;
    blue += other.blue;
    return *this;
  }
  void Add(std::uint32_t pixel) {
    alpha += pixel >> 24;
    red += pixel >> 16 & 255;
    green += pixel >> 8 & 255;
    blue += pixel & 255;
  }
};

std::uint32_t Average(const WideSum& sum, unsigned shift) {
  return static_cast<std::uint32_t>((sum.alpha >> shift) << 24 | (sum.red >> shift) << 16 | (sum.green >> shift) << 8 |
                                    (sum.blue >> shift));
}

// The means of a row of `count` cells, each of 2^shift pixels.
template <typename Sum>
void AverageRow(const Sum* sums, std::size_t count, unsigned shift, std::uint32_t* colors) {
  for (std::size_t x = 0; x < count; ++x) colors[x] = Average(sums[x], shift);
}

void AverageRow(const CellSum* sums, std::size_t count, unsigned shift, std::uint32_t* colors) {
  std::size_t x = 0;
#if defined(__SSE2__)
  // Every mean fits its field's low byte, so packing the fields gives the
  // pixels' bytes.
  const __m128i count128 = _mm_cvtsi32_si128(static_cast<int>(shift));
  for (; x + 4 <= count; x += 4) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x + 2));
    const __m128i means = _mm_packus_epi16(_mm_srl_epi16(low, count128), _mm_srl_epi16(high, count128));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colors + x), means);
  }
#endif
  for (; x < count; ++x) colors[x] = Average(sums[x], shift);
}

// A row of `count` cells of the next level from two rows of the level above.
template <typename Sum>
void SumPairs(const Sum* upper, const Sum* lower, std::size_t count, Sum* next) {
  for (std::size_t x = 0; x < count; ++x) {
    next[x] = upper[2 * x];
    next[x] += upper[2 * x + 1];
    next[x] += lower[2 * x];
    next[x] += lower[2 * x + 1];
  }
}

void SumPairs(const CellSum* upper, const CellSum* lower, std::size_t count, CellSum* next) {
  std::size_t x = 0;
#if defined(__SSE2__)
  for (; x + 2 <= count; x += 2) {
    const auto load = [](const CellSum* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const __m128i left = _mm_add_epi16(load(upper + 2 * x), load(lower + 2 * x));
    const __m128i right = _mm_add_epi16(load(upper + 2 * x + 2), load(lower + 2 * x + 2));
    const __m128i cells = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(next + x), cells);
  }
#endif
  for (; x < count; ++x) next[x] = upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1];
}

// The colour lookups, one kind per ColorMatch, chosen once per level.
struct Table24Lookup {
  const std::uint8_t* table;
  TableRowPath path;
};

struct Table16Lookup {
  const std::uint8_t* table;
  std::uint8_t operator()(std::uint32_t c) const { return table[Key16(c >> 16 & 255, c >> 8 & 255, c & 255)]; }
};

// Neighbouring pixels often share their colour: the last answer is kept.
class GridLookup {
 public:
  explicit GridLookup(const ColorSearchGrid& grid) : grid_(grid) {}
  std::uint8_t operator()(std::uint32_t c) {
    const std::uint32_t rgb = c & 0xFFFFFF;
    if (rgb != last_) {
      last_ = rgb;
      index_ = SearchColorGrid(grid_, rgb >> 16, rgb >> 8 & 255, rgb & 255);
    }
    return index_;
  }

 private:
  const ColorSearchGrid& grid_;
  std::uint32_t last_ = UINT32_MAX;  // no colour
  std::uint8_t index_ = 0;
};

struct PaletteLookup {
  const Palette& palette;
  std::uint8_t operator()(std::uint32_t c) const { return NearestColor(palette, c >> 16 & 255, c >> 8 & 255, c & 255); }
};

// The levels' rows are averaged whole before their colours are looked up: the
// lookups, table reads scattered over 16 MiB, then follow each other closely
// enough for the processor to overlap their cache misses.
template <bool kTransparency, typename Lookup>
void LookUpRow(const std::uint32_t* colors, std::size_t count, std::uint32_t threshold, Lookup& lookup,
               std::uint8_t* out) {
  for (std::size_t k = 0; k < count; ++k) {
    if constexpr (kTransparency) {
      out[k] = colors[k] >> 24 < threshold ? kTransparentIndex : lookup(colors[k]);
    } else {
      out[k] = lookup(colors[k]);
    }
  }
}

template <bool kTransparency>
void LookUpRow(const std::uint32_t* colors, std::size_t count, std::uint32_t threshold, Table24Lookup& lookup,
               std::uint8_t* out) {
  LookUpTableRow(lookup.path, lookup.table, colors, count, kTransparency ? threshold : 0, out);
}

// A level's cell is the four cells of the level above it, so each level's sums
// are made from the one above, two of its rows at a time: the picture is read
// once, whatever the levels' cells' sizes, and the sums are exact. Rows are
// handed in top first; level 0 is `width` x `height`, and each of its cells
// holds 2^baseShift pixels of the picture.
template <bool kTransparency, typename Sum, typename Lookup>
class LevelChain {
 public:
  LevelChain(std::size_t width, std::size_t height, unsigned baseShift, std::uint32_t threshold, Lookup& lookup,
             const std::array<std::uint8_t*, kMipLevelCount>& levels)
      : width_(width), height_(height), baseShift_(baseShift), threshold_(threshold), lookup_(lookup), out_(levels) {}

  // Where row `y` of `level` is to be summed, `width >> level` cells.
  std::vector<Sum>& Row(unsigned level, std::size_t y) {
    std::vector<Sum>& row = sums_[level][y % 2];
    row.assign(width_ >> level, Sum{});
    return row;
  }

  // Row `y` of `level` is complete: it is converted, and with its pair above
  // it makes the next level's row.
  void Done(unsigned level, std::size_t y) {
    const std::vector<Sum>& row = sums_[level][y % 2];
    colors_.resize(row.size());
    AverageRow(row.data(), row.size(), baseShift_ + 2 * level, colors_.data());
    LookUpRow<kTransparency>(colors_.data(), colors_.size(), threshold_, lookup_, out_[level]);
    out_[level] += row.size();
    if (level + 1 == kMipLevelCount || y % 2 == 0 || y / 2 >= height_ >> (level + 1)) return;
    const std::vector<Sum>& upper = sums_[level][0];
    std::vector<Sum>& next = Row(level + 1, y / 2);
    SumPairs(upper.data(), row.data(), next.size(), next.data());
    Done(level + 1, y / 2);
  }

  // Level 0 of a picture taken pixel for pixel, a row of `width` colours at a time.
  void Level0(const std::uint32_t* colors) {
    LookUpRow<kTransparency>(colors, width_, threshold_, lookup_, out_[0]);
    out_[0] += width_;
  }

 private:
  std::size_t width_;
  std::size_t height_;
  unsigned baseShift_;
  std::uint32_t threshold_;
  Lookup& lookup_;
  std::array<std::uint8_t*, kMipLevelCount> out_;
  // sums_[L]: the two rows of level L's sums being paired into a row of level L + 1.
  std::array<std::vector<Sum>[2], kMipLevelCount> sums_;
  std::vector<std::uint32_t> colors_;
};

// The picture's own size at level 0: its cells of up to 64 pixels fit the
// packed sums.
template <bool kTransparency, typename Lookup>
void ConvertLevels(const PixelImage& image, std::uint32_t threshold, Lookup lookup,
                   const std::array<std::uint8_t*, kMipLevelCount>& levels) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  LevelChain<kTransparency, CellSum, Lookup> chain(width, height, 0, threshold, lookup, levels);
  // Level rows run from the top of the picture, which the image stores last.
  for (std::size_t y = 0; y < height; ++y) chain.Level0(image.pixels.data() + (height - 1 - y) * width);
  for (std::size_t y = 0; y < height / 2; ++y) {
    const std::uint32_t* top = image.pixels.data() + (height - 1 - 2 * y) * width;
    const std::uint32_t* below = top - width;
    std::vector<CellSum>& row = chain.Row(1, y);
    SumLevel1Row(top, below, row.size(), row.data());
    chain.Done(1, y);
  }
}

// A reduced texture: each pixel of level 0 averages a cell of `scale.across`
// x `scale.down` pixels of the picture; columns and rows that fill no cell are
// left out.
template <bool kTransparency, typename Lookup>
void ConvertReducedLevels(const PixelImage& image, Downscale scale, std::uint32_t threshold, Lookup lookup,
                          const std::array<std::uint8_t*, kMipLevelCount>& levels) {
  const auto pictureWidth = static_cast<std::size_t>(image.width);
  const auto pictureHeight = static_cast<std::size_t>(image.height);
  const std::size_t width = pictureWidth / scale.across;
  const std::size_t height = pictureHeight / scale.down;
  const auto shift = static_cast<unsigned>(std::countr_zero(scale.across) + std::countr_zero(scale.down));
  LevelChain<kTransparency, WideSum, Lookup> chain(width, height, shift, threshold, lookup, levels);
  for (std::size_t y = 0; y < height; ++y) {
    std::vector<WideSum>& row = chain.Row(0, y);
    for (std::size_t i = 0; i < scale.down; ++i) {
      const std::uint32_t* line = image.pixels.data() + (pictureHeight - 1 - (y * scale.down + i)) * pictureWidth;
      for (std::size_t x = 0; x < width; ++x) {
        for (std::size_t j = 0; j < scale.across; ++j) row[x].Add(line[x * scale.across + j]);
      }
    }
    chain.Done(0, y);
  }
}

}  // namespace

void ConvertMipLevels(const PixelImage& image, const Palette& palette, std::uint32_t alphaThreshold,
                      const std::array<std::uint8_t*, kMipLevelCount>& levels, Downscale scale) {
  const bool reduced = scale.across != 1 || scale.down != 1;
  const auto convert = [&](auto lookup) {
    // A threshold of 0 makes no pixel transparent: the test is left out.
    if (alphaThreshold == 0 && !reduced) {
      ConvertLevels<false>(image, alphaThreshold, lookup, levels);
    } else if (!reduced) {
      ConvertLevels<true>(image, alphaThreshold, lookup, levels);
    } else if (alphaThreshold == 0) {
      ConvertReducedLevels<false>(image, scale, alphaThreshold, lookup, levels);
    } else {
      ConvertReducedLevels<true>(image, scale, alphaThreshold, lookup, levels);
    }
  };
  switch (ColorMatchOf(palette)) {
    case ColorMatch::kTable24: return convert(Table24Lookup{palette.table.data(), FastestTableRowPath()});
    case ColorMatch::kTable16: return convert(Table16Lookup{palette.table.data()});
    case ColorMatch::kGrid: return convert(GridLookup(palette.search));
    case ColorMatch::kPalette: return convert(PaletteLookup{palette});
  }
}

}  // namespace morvex
