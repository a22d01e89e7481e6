// NearestColor without a table, one lookup at a time, against the literal search.
#include <random>
#include <string>

#include "measure.h"
#include "opaque_sink.h"
#include "palette_shapes.h"
#include "sections.h"
#include "color/color_lookup.h"
#include "color/color_search_grid.h"
#include "color/reference_search.h"

namespace morvex::bench {
namespace {

constexpr int kRuns = 7;
constexpr int kLiteralRuns = 3;
constexpr std::size_t kLiteralStride = 16;  // the literal search takes every 16th colour

// A 512 x 512 picture of smooth gradients with a little noise, as texture
// pixels tend to be, row after row.
std::vector<std::uint32_t> GradientColors() {
  std::mt19937 random(21);
  std::vector<std::uint32_t> pixels;
  // Adds noise of -6 to 6, then clamps, since the gradients reach the ends of the range: a smooth
  // 255 with +4 stays 255.
  const auto channel = [&](int smooth) {
    const int noisy = smooth + static_cast<int>(random() % 13) - 6;
    return static_cast<std::uint32_t>(std::clamp(noisy, 0, 255));
  };
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      // The blue gradient runs along the diagonal, from 1 to 255 before the noise, so all three
      // channels change slowly from one pixel to the next.
      pixels.push_back(channel(x / 2) << 16 | channel(y / 2) << 8 | channel(128 + (x - y) / 4));
    }
  }
  return pixels;
}

std::vector<std::uint32_t> RandomColors() {
  std::mt19937 random(17);
  // 262,144 colours, as many as the 512 x 512 gradient picture has, so both inputs time equally
  // many lookups.
  std::vector<std::uint32_t> colors(1 << 18);
  for (std::uint32_t& c : colors) c = static_cast<std::uint32_t>(random()) & 0xFFFFFFu;
  return colors;
}

// Seconds per lookup of NearestColor and of the literal search, timed in turns.
Pair PerLookup(const Palette& palette, const std::vector<std::uint32_t>& colors) {
  // 262,144 / 16 = 16,384 literal lookups per run. The stride spreads them over the whole input
  // instead of taking only its start.
  const std::size_t sample = colors.size() / kLiteralStride;
  std::vector<double> literal, fast;
  for (int run = 0; run < kRuns; ++run) {
    // The slow literal search joins only the first three of the seven rounds, so its median comes
    // from three values.
    if (run < kLiteralRuns) {
      const auto start = Clock::now();
      std::uint64_t sum = 0;
      for (std::size_t i = 0; i < sample; ++i) {
        const std::uint32_t c = colors[i * kLiteralStride];
        sum += reference::LiteralNearest(palette.colors, static_cast<std::int32_t>(c >> 16),
                                         static_cast<std::int32_t>(c >> 8 & 255), static_cast<std::int32_t>(c & 255));
      }
      // The sum is handed over before the clock is read, so the lookups cannot be discarded as
      // unused.
      Consume(sum);
      literal.push_back(SecondsSince(start) / static_cast<double>(sample));
    }
    const auto start = Clock::now();
    std::uint64_t sum = 0;
    for (const std::uint32_t c : colors) sum += NearestColor(palette, c >> 16, c >> 8 & 255, c & 255);
    Consume(sum);
    fast.push_back(SecondsSince(start) / static_cast<double>(colors.size()));
  }
  // The literal time goes first, as the reference; the caller divides it by the measured one to
  // get the speed-up.
  return {MedianOf(literal), MedianOf(fast)};
}

}  // namespace

void SearchSection() {
  PrintHeading("NearestColor without a table, per lookup", {"NearestColor", "literal", "literal/ours", "target", ""});
  // Built once, before the loop over shapes, so every palette is searched for identical colours.
  const struct {
    const char* name;
    std::vector<std::uint32_t> colors;
  } inputs[] = {{"random colours", RandomColors()}, {"gradient image", GradientColors()}};
  std::string gridBuilds;
  for (const PaletteShape& shape : PaletteShapes()) {
    const Palette palette = PaletteOf(shape.colors);
    for (const auto& input : inputs) {
      const Pair p = PerLookup(palette, input.colors);
      const double speedUp = p.reference / p.measured;
      PrintRow(shape.name + ", " + input.name,
               {Time(p.measured), Time(p.reference), Ratio(speedUp), ">=10x", Verdict(speedUp >= 10)});
    }
    // The same grid object is rebuilt in each run, so storage it holds from an earlier run may be
    // reused.
    ColorSearchGrid grid;
    const double build = Median(kRuns, [&] { BuildColorSearchGrid(shape.colors, grid); });
    PrintRow(shape.name + ": search grid build", {Time(build)});
  }
}

}  // namespace morvex::bench
