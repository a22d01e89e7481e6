// What the 16-bit table (-Set16) costs against the exact nearest colour, which
// the 24-bit table and the search both give:
//   set16_cost <palette.act> [<image>...]
// For each image, and for a set of generated photographic-like textures when
// none is named: the share of pixels whose 16-bit answer is as near as the
// exact one, and the mean distance in RGB from a pixel to the colour it gets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/native_file_system.h"
#include "color/color_lookup.h"
#include "color/color_table_build.h"
#include "support/image_library.h"
#include "color/palette.h"
#include "image/image_loader.h"

namespace {

using morvex::Palette;

struct Rgb {
  double red, green, blue;
};

std::uint32_t Channel(std::uint32_t word, int shift) { return word >> shift & 255; }

double Distance(std::uint32_t a, std::uint32_t b) {
  const auto d = [&](int shift) {
    return static_cast<double>(Channel(a, shift)) - static_cast<double>(Channel(b, shift));
  };
  return std::sqrt(d(16) * d(16) + d(8) * d(8) + d(0) * d(0));
}

struct Cost {
  double pixels = 0;
  double exact = 0;       // pixels whose 16-bit answer is as near as the exact one
  double errorExact = 0;  // summed distance to the exact nearest colour
  double error16 = 0;     // summed distance to the 16-bit table's colour
  double worstExtra = 0;  // the largest extra distance of one pixel
};

void Measure(const Palette& exact, const morvex::ColorTable& table16, const std::vector<std::uint32_t>& pixels,
             Cost& cost) {
  for (const std::uint32_t pixel : pixels) {
    const std::uint32_t r = Channel(pixel, 16), g = Channel(pixel, 8), b = Channel(pixel, 0);
    const double best = Distance(pixel, exact.colors[morvex::NearestColor(exact, r, g, b)]);
    const double got = Distance(pixel, exact.colors[table16[morvex::Key16(r, g, b)]]);
    cost.pixels += 1;
    if (got <= best) cost.exact += 1;
    cost.errorExact += best;
    cost.error16 += got;
    cost.worstExtra = std::max(cost.worstExtra, got - best);
  }
}

void Print(const char* what, const Cost& c) {
  std::printf("%-28s %8.0f px  exact %5.1f %%  mean error %5.2f exact, %5.2f 16-bit (+%4.2f), worst +%5.1f\n", what,
              c.pixels, 100 * c.exact / c.pixels, c.errorExact / c.pixels, c.error16 / c.pixels,
              (c.error16 - c.errorExact) / c.pixels, c.worstExtra);
}

// Smooth value noise in [0, 1], several octaves, as stone, wood or grass has.
double Noise(double x, double y, std::uint32_t seed) {
  const auto hash = [seed](std::int64_t i, std::int64_t j) {
    std::uint32_t h = static_cast<std::uint32_t>(i * 374761393 + j * 668265263) ^ seed * 2246822519u;
    h = (h ^ h >> 13) * 1274126177u;
    return static_cast<double>((h ^ h >> 16) & 0xFFFF) / 65535.0;
  };
  double sum = 0, weight = 0, scale = 1;
  for (int octave = 0; octave < 5; ++octave, scale *= 2) {
    const double u = x * scale, v = y * scale;
    const auto i = static_cast<std::int64_t>(std::floor(u)), j = static_cast<std::int64_t>(std::floor(v));
    const double fu = u - std::floor(u), fv = v - std::floor(v);
    const double su = fu * fu * (3 - 2 * fu), sv = fv * fv * (3 - 2 * fv);
    const double top = hash(i, j) + (hash(i + 1, j) - hash(i, j)) * su;
    const double bottom = hash(i, j + 1) + (hash(i + 1, j + 1) - hash(i, j + 1)) * su;
    sum += (top + (bottom - top) * sv) / scale;
    weight += 1 / scale;
  }
  return sum / weight;
}

// A 256 x 256 texture: noise blending a dark and a light tone of one material,
// under soft light, with a little grain.
std::vector<std::uint32_t> MakeTexture(Rgb dark, Rgb light, std::uint32_t seed) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double t = Noise(x / 40.0, y / 40.0, seed);
      const double shade = 0.75 + 0.25 * std::sin(x / 50.0 + seed) * std::cos(y / 70.0);
      const double grain = (Noise(x * 1.7, y * 1.7, seed + 99) - 0.5) * 18;
      const auto mix = [&](double a, double b) {
        return static_cast<std::uint32_t>(std::clamp((a + (b - a) * t) * shade + grain, 0.0, 255.0));
      };
      pixels.push_back(0xFF000000u | mix(dark.red, light.red) << 16 | mix(dark.green, light.green) << 8 |
                       mix(dark.blue, light.blue));
    }
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: set16_cost <palette.act> [<image>...]\n", stderr);
    return 2;
  }
  const morvex::ImageLibrary library;
  morvex::NativeFileSystem files;
  Palette palette;
  if (morvex::LoadPalette(files, palette, argv[1]) != morvex::PaletteResult::kLoaded) {
    std::fprintf(stderr, "set16_cost: cannot load the palette %s\n", argv[1]);
    return 1;
  }
  morvex::ColorTable table16;
  morvex::BuildColorTable(palette, true, table16);

  Cost total;
  const auto measure = [&](const char* what, const std::vector<std::uint32_t>& pixels) {
    Cost cost;
    Measure(palette, table16, pixels, cost);
    Print(what, cost);
    total.pixels += cost.pixels;
    total.exact += cost.exact;
    total.errorExact += cost.errorExact;
    total.error16 += cost.error16;
    total.worstExtra = std::max(total.worstExtra, cost.worstExtra);
  };
  if (argc == 2) {
    struct Material {
      const char* name;
      Rgb dark, light;
    };
    const Material materials[] = {
        {"stone", {70, 66, 60}, {170, 162, 150}},      {"rusted metal", {60, 35, 20}, {190, 110, 60}},
        {"grass", {30, 60, 20}, {120, 170, 70}},       {"wood", {70, 40, 20}, {180, 120, 70}},
        {"brick", {90, 30, 25}, {190, 90, 70}},        {"sky", {60, 90, 160}, {200, 220, 250}},
        {"tech panel", {30, 35, 45}, {120, 130, 150}}, {"sand", {140, 120, 80}, {230, 210, 160}},
    };
    std::uint32_t seed = 1;
    for (const Material& m : materials) measure(m.name, MakeTexture(m.dark, m.light, seed++));
  }
  for (int i = 2; i < argc; ++i) {
    morvex::PixelImage image;
    if (morvex::LoadImage(files, image, argv[i]) != morvex::ImageResult::kLoaded) {
      std::fprintf(stderr, "set16_cost: cannot read %s\n", argv[i]);
      continue;
    }
    measure(argv[i], std::vector<std::uint32_t>(image.pixels.begin(), image.pixels.end()));
  }
  if (total.pixels > 0) Print("all", total);
  return 0;
}
