#include "color/color_candidates.h"

#include <algorithm>
#include <limits>

#include "color/palette.h"

namespace morvex {
namespace {

// Lists longer than this are first thinned by the winners at a few points of the
// box; shorter ones are tested pair by pair, which finds everything those would.
constexpr std::size_t kPairwiseLimit = 6;

std::int32_t NearestSquare(const CandidateColor& color, const ColorBox& box) {
  std::int32_t sum = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    const std::int32_t v = color.channel[a];
    const std::int32_t d = std::max({box.low[a] - v, v - box.high[a], 0});
    sum += d * d;
  }
  return sum;
}

std::int32_t FarthestSquare(const CandidateColor& color, const ColorBox& box) {
  std::int32_t sum = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    const std::int32_t v = color.channel[a];
    const std::int32_t d = std::max(v - box.low[a], box.high[a] - v);
    sum += d * d;
  }
  return sum;
}

// True when `winner` has the smaller tag at every colour of the box. The tags'
// difference, 256 * (|c|^2 - |w|^2 + 2 p.(w - c)) + c.index - w.index, is linear
// in the point p, so its least value over the box is at a corner, chosen axis by axis.
bool BeatsEverywhere(const CandidateColor& winner, const CandidateColor& color, const ColorBox& box) {
  std::int32_t least = color.norm - winner.norm;
  for (std::size_t a = 0; a < 3; ++a) {
    const std::int32_t toward = winner.channel[a] - color.channel[a];
    least += 2 * std::min(box.low[a] * toward, box.high[a] * toward);
  }
  return kDistanceScale * least + color.index - winner.index > 0;
}

// The centre of the box (point 0), then its eight corners.
std::array<std::int32_t, 3> ReferencePoint(const ColorBox& box, int point) {
  std::array<std::int32_t, 3> p{};
  for (std::size_t a = 0; a < 3; ++a) {
    if (point == 0) {
      p[a] = box.low[a] + (box.high[a] - box.low[a]) / 2;
    } else {
      p[a] = ((point - 1) >> a & 1) != 0 ? box.high[a] : box.low[a];
    }
  }
  return p;
}

// The outcomes of the tests below follow no pattern, so lists are compacted
// without branches: every number is written, and the count moves on when it stays.
std::size_t Kept(bool keep) { return keep ? 1u : 0u; }

}  // namespace

ColorCandidates::ColorCandidates(std::span<const std::uint32_t> colors) {
  const std::size_t count = std::min(colors.size(), kOpaqueColors);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t rgb = colors[i] & 0xFFFFFFu;
    const bool seen = std::any_of(colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(i),
                                  [rgb](std::uint32_t earlier) { return (earlier & 0xFFFFFFu) == rgb; });
    if (seen) continue;
    CandidateColor color{{static_cast<std::int32_t>(rgb >> 16), static_cast<std::int32_t>(rgb >> 8 & 255),
                          static_cast<std::int32_t>(rgb & 255)},
                         static_cast<std::int32_t>(i),
                         0};
    for (const std::int32_t v : color.channel) color.norm += v * v;
    all_.push_back(static_cast<Number>(colors_.size()));
    colors_.push_back(color);
  }
}

std::size_t ColorCandidates::Narrow(const ColorBox& box, std::span<const Number> list, Number* out) const {
  // Every colour of the box has a tag no larger than the least, over the list, of
  // the largest tag anywhere in the box; a colour whose smallest tag is above that
  // is never the nearest.
  std::int32_t bound = std::numeric_limits<std::int32_t>::max();
  for (const Number n : list) {
    bound = std::min(bound, kDistanceScale * FarthestSquare(colors_[n], box) + colors_[n].index);
  }
  std::size_t kept = 0;
  for (const Number n : list) {
    out[kept] = n;
    kept += Kept(kDistanceScale * NearestSquare(colors_[n], box) + colors_[n].index <= bound);
  }

  // A colour that another one beats throughout the box is never the nearest.
  // Beating is transitive, so the colours that no other one beats remain, and
  // the nearest colour of every point is among them.
  for (int point = 0; point < 9 && kept > kPairwiseLimit; ++point) {
    const auto p = ReferencePoint(box, point);
    std::size_t winner = 0;
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    for (std::size_t k = 0; k < kept; ++k) {
      const std::int32_t tag = TaggedDistance(colors_[out[k]], p[0], p[1], p[2]);
      winner = tag < best ? k : winner;
      best = std::min(best, tag);
    }
    const CandidateColor& w = colors_[out[winner]];
    std::size_t remaining = 0;
    for (std::size_t k = 0; k < kept; ++k) {
      out[remaining] = out[k];
      remaining += Kept(k == winner || !BeatsEverywhere(w, colors_[out[k]], box));
    }
    kept = remaining;
  }
  if (kept > kPairwiseLimit) return kept;

  std::array<Number, kPairwiseLimit> survivors{};
  std::size_t remaining = 0;
  for (std::size_t k = 0; k < kept; ++k) {
    bool beaten = false;
    for (std::size_t j = 0; j < kept; ++j) beaten |= j != k && BeatsEverywhere(colors_[out[j]], colors_[out[k]], box);
    survivors[remaining] = out[k];
    remaining += Kept(!beaten);
  }
  std::copy_n(survivors.begin(), remaining, out);
  return remaining;
}

}  // namespace morvex
