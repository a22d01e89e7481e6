#include "color/color_table_build.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "platform/thread_starter.h"
#include "platform/vector_units.h"
#include "color/color_candidates.h"
#include "color/table_keys.h"

namespace morvex {
namespace {

using Number = ColorCandidates::Number;

// The keys of a table: `size` positions per channel, position u standing for the
// channel value u * step; key = (red * size + green) * size + blue.
struct KeyGrid {
  std::int32_t size;
  std::int32_t step;
};

constexpr KeyGrid kGrid24{256, 1};
constexpr KeyGrid kGrid16{32, 15};

// A cube this wide is searched when several colours remain in it, rather than
// split further: each of its rows of blue values is one short vector loop. A
// cube twice as wide is searched too when it has only a few colours, which costs
// less than narrowing the lists of its eight parts.
constexpr std::int32_t kSearchSide = 8;
constexpr std::size_t kWideSearchLimit = 5;

// 256 * (u * step - channel)^2 for every position u, one row per palette channel
// value: a colour's tag is three such terms plus its index.
class ChannelTerms {
 public:
  explicit ChannelTerms(const KeyGrid& grid) : size_(static_cast<std::size_t>(grid.size)), terms_(256 * size_) {
    for (std::size_t channel = 0; channel < 256; ++channel) {
      for (std::size_t u = 0; u < size_; ++u) {
        const std::int32_t d = static_cast<std::int32_t>(u) * grid.step - static_cast<std::int32_t>(channel);
        terms_[channel * size_ + u] = kDistanceScale * d * d;
      }
    }
  }
  const std::int32_t* Row(std::int32_t channel) const {
    return terms_.data() + static_cast<std::size_t>(channel) * size_;
  }

 private:
  std::size_t size_;
  std::vector<std::int32_t> terms_;
};

// What the search of a cube of side kSide keeps of one colour.
template <std::size_t kSide>
struct CubeTerms {
  std::array<std::int32_t, kSide> blue;
  const std::int32_t* green;
  const std::int32_t* red;
  std::int32_t index;
  std::int32_t redAndIndex;
};

template <std::size_t kSide>
using LeastTags = std::array<std::array<std::int32_t, kSide>, kSide * kSide>;

// The least tag over the colours for every key of the cube, row by row of blue
// values, each row's tags kept in registers while the colours are taken in
// turn. Inlined into each of the versions below, so that each is compiled for
// its own instruction set.
template <std::size_t kSide>
[[gnu::always_inline]] inline void FindLeastTags(CubeTerms<kSide>* terms, std::size_t count, LeastTags<kSide>& best) {
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t k = 0; k < count; ++k) terms[k].redAndIndex = terms[k].red[r] + terms[k].index;
    for (std::size_t g = 0; g < kSide; ++g) {
      std::array<std::int32_t, kSide> tags;
      const std::int32_t first = terms[0].redAndIndex + terms[0].green[g];
      for (std::size_t b = 0; b < kSide; ++b) tags[b] = first + terms[0].blue[b];
      for (std::size_t k = 1; k < count; ++k) {
        const std::int32_t base = terms[k].redAndIndex + terms[k].green[g];
        for (std::size_t b = 0; b < kSide; ++b) tags[b] = std::min(tags[b], base + terms[k].blue[b]);
      }
      best[r * kSide + g] = tags;
    }
  }
}

template <std::size_t kSide>
void FindLeastTagsPortable(CubeTerms<kSide>* terms, std::size_t count, LeastTags<kSide>& best) {
  FindLeastTags(terms, count, best);
}

#if MORVEX_X86_DISPATCH
template <std::size_t kSide>
__attribute__((target("avx2"))) void FindLeastTagsAvx2(CubeTerms<kSide>* terms, std::size_t count,
                                                       LeastTags<kSide>& best) {
  FindLeastTags(terms, count, best);
}

template <std::size_t kSide>
__attribute__((target("avx512f"))) void FindLeastTagsAvx512(CubeTerms<kSide>* terms, std::size_t count,
                                                            LeastTags<kSide>& best) {
  FindLeastTags(terms, count, best);
}
#endif

// One version for each cube side the writer searches.
struct Kernels {
  void (*narrow)(CubeTerms<8>*, std::size_t, LeastTags<8>&);
  void (*wide)(CubeTerms<16>*, std::size_t, LeastTags<16>&);
};

Kernels KernelsFor(TableBuildPath path) {
#if MORVEX_X86_DISPATCH
  if (path == TableBuildPath::kAvx512) return {FindLeastTagsAvx512<8>, FindLeastTagsAvx512<16>};
  if (path == TableBuildPath::kAvx2) return {FindLeastTagsAvx2<8>, FindLeastTagsAvx2<16>};
#else
  static_cast<void>(path);
#endif
  return {FindLeastTagsPortable<8>, FindLeastTagsPortable<16>};
}

// Takes the cubes that need no further split: writes their keys into `table`,
// or, for a check, compares them with the bytes `expected` holds and notes in
// `differs` the first that are not the palette's own.
class TableWriter {
 public:
  TableWriter(const ColorCandidates& candidates, const KeyGrid& grid, const ChannelTerms& terms, Kernels kernels,
              std::uint8_t* table)
      : candidates_(candidates), grid_(grid), terms_(terms), kernels_(kernels), table_(table) {}
  TableWriter(const ColorCandidates& candidates, const KeyGrid& grid, const ChannelTerms& terms, Kernels kernels,
              const std::uint8_t* expected, std::atomic<bool>& differs)
      : candidates_(candidates),
        grid_(grid),
        terms_(terms),
        kernels_(kernels),
        expected_(expected),
        differs_(&differs) {}

  bool operator()(const Cube& cube, std::span<const Number> list) const {
    if (list.size() == 1) {
      Fill(cube, static_cast<std::uint8_t>(candidates_[list[0]].index));
    } else if (cube.side == kSearchSide) {
      Search<std::size_t{kSearchSide}>(cube, list, kernels_.narrow);
    } else if (cube.side == 2 * kSearchSide && list.size() <= kWideSearchLimit) {
      Search<std::size_t{2 * kSearchSide}>(cube, list, kernels_.wide);
    } else {
      return false;
    }
    return true;
  }

 private:
  std::size_t RowStart(const Cube& cube, std::size_t r, std::size_t g) const {
    const auto size = static_cast<std::size_t>(grid_.size);
    const auto red = static_cast<std::size_t>(cube.origin[0]) + r;
    const auto green = static_cast<std::size_t>(cube.origin[1]) + g;
    return (red * size + green) * size + static_cast<std::size_t>(cube.origin[2]);
  }

  // One row of a cube's keys: stored, or held against the expected bytes.
  void Put(const Cube& cube, std::size_t r, std::size_t g, const std::uint8_t* row, std::size_t side) const {
    const std::size_t at = RowStart(cube, r, g);
    if (table_ != nullptr) {
      std::memcpy(table_ + at, row, side);
    } else if (std::memcmp(expected_ + at, row, side) != 0) {
      differs_->store(true, std::memory_order_relaxed);
    }
  }

  // Sides are whole multiples of the search side, so eight bytes at a time.
  void Fill(const Cube& cube, std::uint8_t index) const {
    std::array<std::uint8_t, 256> row;
    const auto side = static_cast<std::size_t>(cube.side);
    std::memset(row.data(), index, side);
    for (std::size_t r = 0; r < side; ++r) {
      for (std::size_t g = 0; g < side; ++g) Put(cube, r, g, row.data(), side);
    }
  }

  // The least tag over the list for every key of the cube; its low byte is the index.
  template <std::size_t kSide>
  void Search(const Cube& cube, std::span<const Number> list,
              void (*findLeastTags)(CubeTerms<kSide>*, std::size_t, LeastTags<kSide>&)) const {
    std::array<CubeTerms<kSide>, 256> terms;
    const std::size_t count = list.size();
    for (std::size_t k = 0; k < count; ++k) {
      const CandidateColor& color = candidates_[list[k]];
      std::copy_n(terms_.Row(color.channel[2]) + cube.origin[2], kSide, terms[k].blue.begin());
      terms[k].green = terms_.Row(color.channel[1]) + cube.origin[1];
      terms[k].red = terms_.Row(color.channel[0]) + cube.origin[0];
      terms[k].index = color.index;
    }
    LeastTags<kSide> best;
    findLeastTags(terms.data(), count, best);

    // One long narrowing loop vectorises far better than one per row.
    std::array<std::uint8_t, kSide * kSide * kSide> indices;
    const std::int32_t* flat = best[0].data();
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(flat[i]);
    for (std::size_t r = 0; r < kSide; ++r) {
      for (std::size_t g = 0; g < kSide; ++g) Put(cube, r, g, &indices[(r * kSide + g) * kSide], kSide);
    }
  }

  const ColorCandidates& candidates_;
  KeyGrid grid_;
  const ChannelTerms& terms_;
  Kernels kernels_;
  std::uint8_t* table_ = nullptr;
  const std::uint8_t* expected_ = nullptr;
  std::atomic<bool>* differs_ = nullptr;
};

// The grid is cut into cubes of this side for the threads: 4,096 parts of a
// 24-bit table. A ramp's colours crowd into the few parts on its line, which
// then hold most of the work: parts this small still share out evenly.
constexpr std::int32_t kPartSide = 16;

// Hands the parts of the grid, in key order, to `threads` threads, the
// caller's included, the others from `starter`; the caller first runs `first`
// (while the others start on the parts). A part for which `take` returns false
// ends that thread's share: the rest is not wanted.
template <typename Take, typename First>
void ShareParts(const KeyGrid& grid, unsigned threads, ThreadStarter& starter, const Take& take, const First& first) {
  const std::int32_t side = std::min(kPartSide, grid.size);
  const std::int32_t across = grid.size / side;
  const std::size_t parts = static_cast<std::size_t>(across * across * across);
  std::atomic<std::size_t> nextPart = 0;
  const auto work = [&] {
    for (std::size_t part = nextPart++; part < parts; part = nextPart++) {
      const auto p = static_cast<std::int32_t>(part);
      if (!take(Cube{{p / (across * across) * side, p / across % across * side, p % across * side}, side})) return;
    }
  };
  // When the system gives fewer threads, those started share the parts.
  const std::size_t helping = std::min<std::size_t>(std::max(threads, 1U), parts) - 1;
  std::vector<std::jthread> helpers;
  helpers.reserve(helping);
  while (helpers.size() < helping && starter.Start(helpers, work)) {
  }
  first();
  work();
  helpers.clear();  // joins them
}

template <typename Take>
void ShareParts(const KeyGrid& grid, unsigned threads, ThreadStarter& starter, const Take& take) {
  ShareParts(grid, threads, starter, take, [] {});
}

}  // namespace

bool TableBuildPathSupported(TableBuildPath path) {
  switch (path) {
    case TableBuildPath::kPortable: return true;
    case TableBuildPath::kAvx2: return ProcessorRuns(VectorUnit::kAvx2);
    case TableBuildPath::kAvx512: return ProcessorRuns(VectorUnit::kAvx512);
  }
  return false;
}

TableBuildPath FastestTableBuildPath() {
  static const TableBuildPath fastest = [] {
    for (const TableBuildPath path : {TableBuildPath::kAvx512, TableBuildPath::kAvx2}) {
      if (TableBuildPathSupported(path)) return path;
    }
    return TableBuildPath::kPortable;
  }();
  return fastest;
}

void BuildColorTable(const Palette& palette, bool sixteenBit, ColorTable& table, unsigned threads, TableBuildPath path,
                     ThreadStarter& starter) {
  const KeyGrid& grid = sixteenBit ? kGrid16 : kGrid24;
  table.clear();
  table.resize(sixteenBit ? kTable16Size : kTable24Size);
  const ColorCandidates candidates(palette.colors);
  if (candidates.size() == 0) {
    std::fill(table.begin(), table.end(), std::uint8_t{0});
    return;
  }
  // The subdivision writes every key exactly once, so the table is not cleared
  // first; the parts write keys of their own, so the threads share nothing else.
  const ChannelTerms terms(grid);
  const TableWriter writer(candidates, grid, terms, KernelsFor(path), table.data());
  ShareParts(grid, threads, starter, [&](const Cube& part) {
    SubdivideCube(candidates, part, grid.step, writer);
    return true;
  });
  // Bit 15 of a 16-bit key is not part of the colour.
  if (sixteenBit) std::copy_n(table.begin(), kTable16Size / 2, table.begin() + kTable16Size / 2);
}

TableCheck ReadAndCheckColorTable(const Palette& palette, bool sixteenBit, ColorTable& table,
                                  const TablePieceReader& read, unsigned threads, TableBuildPath path,
                                  ThreadStarter& starter) {
  const KeyGrid& grid = sixteenBit ? kGrid16 : kGrid24;
  const std::size_t size = sixteenBit ? kTable16Size : kTable24Size;
  table.clear();
  table.resize(size);
  const ColorCandidates candidates(palette.colors);
  const ChannelTerms terms(grid);
  std::atomic<bool> differs = false;
  const TableWriter checker(candidates, grid, terms, KernelsFor(path), table.data(), differs);
  // How many of the file's bytes are in `table`, or kStopped once reading ended
  // early; the parts, in key order, each wait for the bytes of their keys.
  constexpr std::size_t kStopped = static_cast<std::size_t>(-1);
  std::mutex arrivalLock;
  std::condition_variable arrival;
  std::size_t arrived = 0;
  const auto check = [&](const Cube& part) {
    const auto end = static_cast<std::size_t>(part.origin[0] + part.side) * static_cast<std::size_t>(grid.size) *
                     static_cast<std::size_t>(grid.size);
    {
      std::unique_lock<std::mutex> hold(arrivalLock);
      arrival.wait(hold, [&] { return arrived >= end; });
      if (arrived == kStopped) return false;
    }
    if (differs.load(std::memory_order_relaxed)) return false;
    SubdivideCube(candidates, part, grid.step, checker);
    return true;
  };
  bool complete = true;
  // The helpers check while this thread reads, then it checks what is left.
  const auto readPieces = [&] {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (std::size_t at = 0; at < size; at += kPiece) {
      const std::size_t length = std::min(kPiece, size - at);
      complete = !differs.load(std::memory_order_relaxed) && read(at, std::span(table.data() + at, length));
      {
        const std::lock_guard<std::mutex> hold(arrivalLock);
        arrived = complete ? at + length : kStopped;
      }
      arrival.notify_all();
      if (!complete) return;
    }
  };
  if (candidates.size() == 0) {
    readPieces();
    differs = std::any_of(table.begin(), table.end(), [](std::uint8_t index) { return index != 0; });
  } else {
    ShareParts(grid, threads, starter, check, readPieces);
  }
  if (!complete && !differs) return TableCheck::kUnchecked;
  if (differs) return TableCheck::kDiffers;
  if (sixteenBit && !std::equal(table.begin(), table.begin() + kTable16Size / 2, table.begin() + kTable16Size / 2)) {
    return TableCheck::kDiffers;
  }
  return TableCheck::kMatches;
}

bool BuildColorTableIfMemory(const Palette& palette, bool sixteenBit, ColorTable& table, unsigned threads) {
  try {
    BuildColorTable(palette, sixteenBit, table, threads);
  } catch (const std::bad_alloc&) {
    table = ColorTable();
    return false;
  }
  return true;
}

}  // namespace morvex
