#include "image/png_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/decoder_comparison.h"
#include "support/independent_readers.h"
#include "support/png_files.h"

#include <zlib.h>

namespace morvex {
namespace {

using testing::LoadThroughLibrary;
using testing::ReaderCase;
using testing::ReaderComparisonTest;

using testing::JoinPng;
using testing::PngChunk;
using testing::PngRecipe;
using testing::PngSampleRows;
using testing::SplitPng;
using testing::WritePng;

// A gAMA, sRGB or iCCP chunk: the file's colours may be corrected.
bool HasColorSpace(const std::vector<std::uint8_t>& file) {
  return std::ranges::any_of(SplitPng(file), [](const PngChunk& chunk) {
    return chunk.type == "gAMA" || chunk.type == "sRGB" || chunk.type == "iCCP";
  });
}

// The decoder's words are those of libspng (on Linux) and stb_image, unless
// the file has a colour space chunk: neither of those corrects the gamma, as the
// program always has against a 2.2 display, and libpng's correction, through
// the image library, is the oracle then. A refused file is refused by libpng
// too (libspng and stb_image take several damaged ones: stb_image checks no
// CRC, libspng none of IDAT's, nor that IEND is there).
void ExpectPngReaders(const ReaderCase& c, const PixelImage& decoded) {
  if ((c.unlike & testing::kVerdictOnly) != 0) return;
  PixelImage library;
  if (!c.read) {
    EXPECT_NE(LoadThroughLibrary(c.bytes, library), ImageResult::kLoaded) << "libpng reads it";
    return;
  }
  if (HasColorSpace(c.bytes)) {
    ASSERT_EQ(LoadThroughLibrary(c.bytes, library), ImageResult::kLoaded) << "libpng refuses it";
    testing::ExpectSameWords(library, decoded, "libpng through the image library");
    return;
  }
  if (testing::HaveLibraryReaders()) {
    const std::optional<PixelImage> spng = testing::ReadWithSpng(c.bytes);
    ASSERT_TRUE(spng.has_value()) << "libspng refuses it";
    testing::ExpectSameWords(*spng, decoded, "libspng");
  }
  if ((c.unlike & testing::kStbDiffers) == 0) {
    const std::optional<PixelImage> stb = testing::ReadWithStb(c.bytes);
    ASSERT_TRUE(stb.has_value()) << "stb_image refuses it";
    testing::ExpectSameWords(*stb, decoded, "stb_image");
  }
}

// Indices past a short palette: stb_image gives them what its table held
// before, libspng and the decoder opaque black.
bool PastThePalette(const std::string& name) { return name.starts_with("short palette"); }

// The factor 37 is odd, so the reds of up to 256 entries all differ and a wrong index shows. The
// casts keep the low byte: entry 7 is (8, 178, 49), and at entry 24 green wraps, 255 - 264 giving
// 247.
std::vector<std::uint8_t> Palette(std::size_t entries) {
  std::vector<std::uint8_t> palette;
  for (std::size_t i = 0; i < entries; ++i) {
    palette.push_back(static_cast<std::uint8_t>(i * 37 + 5));
    palette.push_back(static_cast<std::uint8_t>(255 - i * 11));
    palette.push_back(static_cast<std::uint8_t>(i * i));
  }
  return palette;
}

// The values run 0, 97, 194, 35 and so on, so the first entry is fully transparent. PNG treats
// palette entries past the end of the list as opaque.
std::vector<std::uint8_t> Alphas(std::size_t entries) {
  std::vector<std::uint8_t> alphas;
  for (std::size_t i = 0; i < entries; ++i) alphas.push_back(static_cast<std::uint8_t>(i * 97 % 256));
  return alphas;
}

// `transparency` holds raw tRNS bytes: big-endian 16-bit keys for grey and RGB, one alpha byte an
// entry for a palette.
PngRecipe Recipe(int color, int depth, std::vector<std::uint8_t> palette = {},
                 std::vector<std::uint8_t> transparency = {}) {
  PngRecipe recipe;
  recipe.color = color;
  recipe.depth = depth;
  recipe.palette = std::move(palette);
  recipe.transparency = std::move(transparency);
  return recipe;
}

struct Variant {
  std::string name;
  PngRecipe recipe;
};

// Every colour type at every depth, with and without a tRNS chunk, short
// palettes, odd sizes and both layouts.
std::vector<Variant> ColorVariants() {
  std::vector<Variant> variants;
  // The sizes are odd so that packed rows end inside a byte: 13 pixels at 1 bit fill 13 of 16
  // bits. At 11 x 9 the interlacing's 8 x 8 blocks are cut off on both sides.
  auto add = [&](std::string name, PngRecipe recipe) {
    for (bool interlaced : {false, true}) {
      recipe.interlaced = interlaced;
      recipe.width = interlaced ? 11 : 13;
      recipe.height = interlaced ? 9 : 7;
      variants.push_back({name + (interlaced ? " interlaced" : ""), recipe});
    }
  };
  for (int depth : {1, 2, 4, 8, 16}) {
    add("grey " + std::to_string(depth), Recipe(0, depth));
    // A grey key is one 16-bit value: 0, 1 or 255 here, and 0x1200 in place of 0 at depth 16. 255
    // exceeds the largest sample at depths 1, 2 and 4 (1, 3 and 15), but is itself the largest at
    // depth 8.
    const std::uint8_t low = depth == 16 ? 0x12 : 0;
    add("grey key 0 " + std::to_string(depth), Recipe(0, depth, {}, {low, 0}));
    add("grey key 1 " + std::to_string(depth), Recipe(0, depth, {}, {0, 1}));
    add("grey key past the depth " + std::to_string(depth), Recipe(0, depth, {}, {0, 0xFF}));
  }
  for (int depth : {1, 2, 4, 8}) {
    // The number of indices the depth can hold: 16 at depth 4, where the short palette has 8
    // entries and the longer alpha list 9. At depth 1 half would be a single entry, so one is
    // added.
    const std::size_t full = std::size_t{1} << depth;
    add("palette " + std::to_string(depth), Recipe(3, depth, Palette(full)));
    add("short palette " + std::to_string(depth), Recipe(3, depth, Palette(full / 2 + (depth == 1 ? 1 : 0))));
    add("palette alphas " + std::to_string(depth), Recipe(3, depth, Palette(full), Alphas(full / 2 + 1)));
    add("short palette alphas " + std::to_string(depth), Recipe(3, depth, Palette(full / 2 + 1), Alphas(1)));
  }
  for (int depth : {8, 16}) {
    const std::string d = std::to_string(depth);
    add("rgb " + d, Recipe(2, depth));
    // The key is 0x0140, 0x0280, 0x03C0. At depth 8 these are wider than a sample, so the case
    // shows what becomes of the high bytes.
    add("rgb key " + d, Recipe(2, depth, {}, {0x01, 0x40, 0x02, 0x80, 0x03, 0xC0}));
    add("grey alpha " + d, Recipe(4, depth));
    add("rgba " + d, Recipe(6, depth));
    add("rgb with a palette " + d, Recipe(2, depth, Palette(5)));
  }
  return variants;
}

void AddColorVariants(std::vector<ReaderCase>& out) {
  std::uint32_t seed = 1;
  for (const Variant& v : ColorVariants()) {
    out.push_back({v.name, WritePng(v.recipe, PngSampleRows(v.recipe, seed++)), true, std::nullopt,
                   PastThePalette(v.name) ? testing::kStbDiffers : 0u});
  }
}

// A gamma the library corrects for: its product with the display's 2.2 is more
// than 5 % from 1.
bool Significant(std::uint32_t gamma) {
  // The file stores its gamma times 100000. 47000 gives 1.034 and is left alone; 55555 gives 1.22
  // and 22000 gives 0.484, so both are corrected.
  const double product = gamma * 2.2 / 100000;
  return product < 0.95 || product > 1.05;
}

// The image library on Linux shows a palette picture's gamma correction only
// where it widens the picture to 8 bits (2-bit pictures, and those below 8 bits
// with a tRNS chunk), and drops it elsewhere; its Windows build, like the
// decoder, corrects every palette. Those pictures are held to RGBA twins.
bool LibraryDropsPaletteGamma(const PngRecipe& recipe) {
#if defined(_WIN32)
  static_cast<void>(recipe);
  return false;
#else
  // With a significant gamma, a 4-bit palette gives true without tRNS and false with it, while an
  // 8-bit one gives true either way. With 47000 there is no correction to lose, so the result is
  // false.
  return recipe.color == 3 && Significant(recipe.gamma) &&
         !(recipe.depth == 2 || (recipe.depth < 8 && !recipe.transparency.empty()));
#endif
}

// Where the library's pixels are not what the format says: a grey key of up to
// 8 bits, which it compares with the sample scaled to 8 bits and corrected
// rather than with the sample, and indices past the palette, grey in its 2- and
// 8-bit pictures (libspng's black, without a gamma, is the oracle for both).
bool LibraryMisreads(const Variant& v) {
  return PastThePalette(v.name) || (v.name.starts_with("grey key") && v.recipe.depth <= 8);
}

// The library corrects for a file gamma far from 1/2.2 against a 2.2 display,
// in the palette, in 8-bit samples and in 16-bit ones before their high byte.
void AddGammas(std::vector<ReaderCase>& out) {
  std::uint32_t seed = 100;
  for (std::uint32_t gamma : {45455u, 47000u, 100000u, 55555u, 22000u, 16u, 2000000u}) {
    for (const Variant& v : ColorVariants()) {
      PngRecipe recipe = v.recipe;
      recipe.gamma = gamma;
      if (LibraryDropsPaletteGamma(recipe) || LibraryMisreads(v)) continue;
      out.push_back({v.name + " gamma " + std::to_string(gamma), WritePng(recipe, PngSampleRows(recipe, seed++))});
    }
  }
}

// A palette picture and its RGBA twin, the palette's colours and alphas spelled
// out, decode to the same words under every gamma: the palette is corrected as
// RGB samples are, on both systems.
TEST(PngDecoderTest, CorrectsThePaletteAsItCorrectsRgb) {
  std::vector<testing::VariantTwin> twins;
  std::uint32_t seed = 500;
  for (int depth : {1, 2, 4, 8}) {
    for (bool alphas : {false, true}) {
      for (std::uint32_t gamma : {100000u, 22000u}) {
        const std::size_t entries = std::size_t{1} << depth;
        PngRecipe recipe = Recipe(3, depth, Palette(entries), alphas ? Alphas(entries) : std::vector<std::uint8_t>{});
        recipe.width = 13;
        recipe.height = 7;
        recipe.gamma = gamma;
        const std::vector<std::uint8_t> rows = PngSampleRows(recipe, seed++);
        PngRecipe twin = Recipe(6, 8);
        twin.width = recipe.width;
        twin.height = recipe.height;
        twin.gamma = gamma;
        std::vector<std::uint8_t> twinRows;
        const std::size_t rowBytes = (std::size_t{recipe.width} * static_cast<std::size_t>(depth) + 7) / 8;
        for (std::uint32_t y = 0; y < recipe.height; ++y) {
          for (std::uint32_t x = 0; x < recipe.width; ++x) {
            const std::size_t bit = std::size_t{x} * static_cast<std::size_t>(depth);
            const unsigned index =
                rows[y * rowBytes + bit / 8] >> (8 - depth - static_cast<int>(bit % 8)) & ((1u << depth) - 1);
            twinRows.insert(twinRows.end(), recipe.palette.begin() + 3 * index, recipe.palette.begin() + 3 * index + 3);
            twinRows.push_back(alphas ? recipe.transparency[index] : 255);
          }
        }
        twins.push_back(
            {"depth " + std::to_string(depth) + (alphas ? " alphas" : "") + " gamma " + std::to_string(gamma),
             WritePng(recipe, rows), WritePng(twin, twinRows)});
      }
    }
  }
  testing::ExpectSameAsTwins(twins, DecodePng);
}

// Large enough for the whole-stream path and the row-by-row one, each with one
// IDAT chunk or many, a small window or the largest.
void AddCompressions(std::vector<ReaderCase>& out) {
  struct Case {
    const char* name;
    int windowBits;
    std::size_t chunkSize;
    int compression;
  } cases[] = {{"one chunk", 15, 1 << 20, 6},
               {"many chunks", 15, 100, 6},
               {"small window", 9, 8192, 9},
               {"stored blocks", 15, 8192, 0},
               {"fastest", 15, 8192, 1}};
  std::uint32_t seed = 1000;
  for (const Case& c : cases) {
    for (int color : {0, 2, 3, 6}) {
      for (bool interlaced : {false, true}) {
        PngRecipe recipe = Recipe(color, 8);
        recipe.width = 257;
        recipe.height = 129;
        recipe.interlaced = interlaced;
        if (color == 3) recipe.palette = Palette(256);
        recipe.windowBits = c.windowBits;
        recipe.chunkSize = c.chunkSize;
        recipe.compression = c.compression;
        out.push_back({std::string(c.name) + " colour " + std::to_string(color) + (interlaced ? " interlaced" : ""),
                       WritePng(recipe, PngSampleRows(recipe, seed++))});
      }
    }
  }
}

// A small RGB file cut into chunks to edit.
std::vector<PngChunk> SmallFile(int color = 2, std::size_t chunkSize = 8192, int depth = 8) {
  PngRecipe recipe = Recipe(color, depth);
  recipe.width = 5;
  recipe.height = 4;
  if (color == 3) recipe.palette = Palette(std::size_t{1} << depth);
  recipe.chunkSize = chunkSize;
  // Callers count on IHDR being chunk 0 and IEND the last. The RGB picture is 4 rows of 1 + 15
  // bytes, so at the default chunk size its stream fits in one IDAT and replacing that replaces
  // the image.
  return SplitPng(WritePng(recipe, PngSampleRows(recipe, 7)));
}

// Gives the first match, or chunks.size() when there is none. Insert then appends at the end, but
// code that indexes with the result needs the chunk to exist.
std::size_t Find(const std::vector<PngChunk>& chunks, const std::string& type) {
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].type == type) return i;
  }
  return chunks.size();
}

// The CRC can stay 0 because JoinPng, called without its second argument, works the CRCs out
// itself.
PngChunk Chunk(std::string type, std::vector<std::uint8_t> data) { return {std::move(type), std::move(data), 0}; }

// Repeated calls with the same `before` keep their order, since a new chunk lands between the
// previous one and the mark.
void Insert(std::vector<PngChunk>& chunks, const std::string& before, PngChunk chunk) {
  chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(Find(chunks, before)), std::move(chunk));
}

// Joining with `true` writes the stored CRCs, so they are filled in first; the flipped bit then
// makes one chunk the only wrong one. The copy leaves the caller's chunks as they were.
std::vector<std::uint8_t> WithBadCrc(std::vector<PngChunk> chunks, const std::string& type) {
  for (PngChunk& chunk : chunks) chunk.crc = testing::PngCrc(chunk);
  chunks[Find(chunks, type)].crc ^= 1;
  return JoinPng(chunks, true);
}

void AddDamagedChunks(std::vector<ReaderCase>& out) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> file;
    bool loaded;
  };
  std::vector<Case> cases;
  const std::vector<PngChunk> rgb = SmallFile();
  cases.push_back({"intact", JoinPng(rgb), true});
  cases.push_back({"IHDR CRC", WithBadCrc(rgb, "IHDR"), false});
  cases.push_back({"IDAT CRC", WithBadCrc(rgb, "IDAT"), false});
  cases.push_back({"IEND CRC", WithBadCrc(rgb, "IEND"), false});
  {
    auto c = rgb;
    Insert(c, "IDAT", Chunk("tEXt", {'a', 0, 'b'}));
    cases.push_back({"ancillary CRC", WithBadCrc(c, "tEXt"), true});
  }
  {
    auto c = rgb;
    Insert(c, "IDAT", Chunk("PLTE", Palette(3)));
    cases.push_back({"PLTE CRC in RGB", WithBadCrc(c, "PLTE"), false});
  }
  {
    auto c = rgb;
    c.pop_back();
    cases.push_back({"no IEND", JoinPng(c), false});
  }
  {
    auto file = JoinPng(rgb);
    file.resize(file.size() - 20);
    cases.push_back({"cut in IDAT", file, false});
    cases.push_back({"bytes after IEND",
                     [&] {
                       auto f = JoinPng(rgb);
                       f.push_back(7);
                       return f;
                     }(),
                     true});
  }
  {
    auto c = rgb;
    Insert(c, "IDAT", Chunk("xYZw", {}));
    Insert(c, "IDAT", Chunk("XyZw", {}));
    cases.push_back({"unknown critical chunk", JoinPng(c), false});
  }
  {
    auto c = rgb;
    Insert(c, "IDAT", Chunk("aB1d", {}));
    cases.push_back({"invalid chunk name", JoinPng(c), false});
  }
  {
    auto c = rgb;
    Insert(c, "IEND", Chunk("IHDR", c[0].data));
    cases.push_back({"second IHDR", JoinPng(c), false});
  }
  {
    auto c = rgb;
    c[Find(c, "IEND")].data = {1, 2};
    cases.push_back({"IEND with data", JoinPng(c), true});
  }
  {
    auto c = SmallFile(2, 16);
    Insert(c, "IEND", Chunk("IDAT", {}));
    const std::size_t second = Find(c, "IDAT") + 1;
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(second), Chunk("tIME", {7, 0xE0, 1, 1, 0, 0, 0}));
    cases.push_back({"IDAT run broken by a chunk", JoinPng(c), false});
  }
  {
    auto c = SmallFile(2, 16);
    Insert(c, "IEND", Chunk("tIME", {7, 0xE0, 1, 1, 0, 0, 0}));
    Insert(c, "IEND", Chunk("IDAT", {1, 2, 3}));
    cases.push_back({"IDAT after the image", JoinPng(c), true});
  }
  {
    auto c = SmallFile(3);
    c.erase(c.begin() + static_cast<std::ptrdiff_t>(Find(c, "PLTE")));
    cases.push_back({"palette without PLTE", JoinPng(c), false});
  }
  {
    auto c = SmallFile(3);
    Insert(c, "IDAT", Chunk("PLTE", Palette(2)));
    cases.push_back({"second PLTE", JoinPng(c), false});
  }
  {
    auto c = SmallFile(3);
    c[Find(c, "PLTE")].data.push_back(0);
    cases.push_back({"PLTE of a broken length", JoinPng(c), false});
  }
  for (const auto& [name, data] : std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
           {"tRNS too long", std::vector<std::uint8_t>(7, 0)}, {"tRNS key", {0, 0, 0, 0, 0, 0}}}) {
    auto c = rgb;
    Insert(c, "IDAT", Chunk("tRNS", data));
    cases.push_back({name, JoinPng(c), true});
    cases.push_back({name + " CRC", WithBadCrc(c, "tRNS"), true});
  }
  for (const Case& c : cases) {
    // stb_image refuses a tRNS chunk of the wrong length and takes one whose
    // CRC is wrong, which libpng and libspng pass over.
    out.push_back({c.name, c.file, c.loaded, std::nullopt, c.name.starts_with("tRNS") ? testing::kStbDiffers : 0u});
  }
}

// The zlib stream inside: filters, lengths, checksums, headers.
void AddDamagedImageData(std::vector<ReaderCase>& out) {
  PngRecipe recipe = Recipe(6, 8);
  recipe.width = 6;
  recipe.height = 5;
  const std::size_t rowBytes = 6 * 4;
  std::vector<std::uint8_t> raw;
  const std::vector<std::uint8_t> rows = PngSampleRows(recipe, 9);
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    raw.push_back(static_cast<std::uint8_t>(y % 5));
    raw.insert(raw.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
               rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
  }
  auto compress = [](const std::vector<std::uint8_t>& data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> compressed(length);
    compress2(compressed.data(), &length, data.data(), static_cast<uLong>(data.size()), 9);
    compressed.resize(length);
    return compressed;
  };
  const std::vector<PngChunk> base = SplitPng(WritePng(recipe, rows));
  auto withData = [&](const std::vector<std::uint8_t>& data) {
    std::vector<PngChunk> c = base;
    c[Find(c, "IDAT")].data = data;
    return JoinPng(c);
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> file;
    bool loaded;
  };
  std::vector<Case> cases;
  cases.push_back({"every filter", withData(compress(raw)), true});
  {
    auto bad = raw;
    bad[1 + rowBytes] = 5;
    cases.push_back({"filter 5", withData(compress(bad)), false});
  }
  {
    auto shorter = raw;
    shorter.pop_back();
    cases.push_back({"a byte short", withData(compress(shorter)), false});
    auto longer = raw;
    longer.push_back(0);
    cases.push_back({"a byte over", withData(compress(longer)), true});
    auto extra = compress(raw);
    extra.push_back(0);
    cases.push_back({"bytes after the stream", withData(extra), true});
  }
  {
    auto checksum = compress(raw);
    checksum.back() ^= 1;
    cases.push_back({"Adler-32", withData(checksum), false});
    auto header = compress(raw);
    header[0] = 0x88;  // a 64 KiB window
    cases.push_back({"window past 32 KiB", withData(header), false});
    auto flags = compress(raw);
    flags[1] ^= 1;
    cases.push_back({"header check", withData(flags), false});
    auto cut = compress(raw);
    cut.resize(cut.size() / 2);
    cases.push_back({"half the stream", withData(cut), false});
  }
  for (const Case& c : cases) out.push_back({c.name, c.file, c.loaded});
}

// The colour space chunks decide whether the gamma is applied: sRGB stands for
// a gamma that needs none, and contradictions leave the file without any.
void AddColorSpaceChunks(std::vector<ReaderCase>& out) {
  const auto gama = [](std::uint32_t g) {
    return Chunk("gAMA", {static_cast<std::uint8_t>(g >> 24), static_cast<std::uint8_t>(g >> 16),
                          static_cast<std::uint8_t>(g >> 8), static_cast<std::uint8_t>(g)});
  };
  const PngChunk srgb = Chunk("sRGB", {0});
  std::vector<std::uint8_t> profile = {'p', 0, 0};
  profile.resize(20, 1);
  const PngChunk iccp = Chunk("iCCP", profile);
  struct Case {
    std::string name;
    std::vector<PngChunk> before;  // in this order before PLTE and IDAT
    bool afterPalette = false;
  } cases[] = {
      {"gAMA", {gama(100000)}},
      {"two gAMA", {gama(100000), gama(100000)}},
      {"gAMA out of range", {gama(10)}},
      {"gAMA then sRGB", {gama(100000), srgb}},
      {"sRGB then gAMA", {srgb, gama(100000)}},
      {"sRGB of a bad intent then gAMA", {Chunk("sRGB", {9}), gama(100000)}},
      {"two sRGB then gAMA", {srgb, srgb, gama(100000)}},
      {"gAMA of a bad length", {Chunk("gAMA", {0, 1, 0x86, 0xA0, 0})}},
      {"gAMA after PLTE", {gama(100000)}, true},
      {"iCCP then gAMA", {iccp, gama(100000)}},
      {"iCCP then sRGB then gAMA", {iccp, srgb, gama(100000)}},
  };
  for (const Case& c : cases) {
    for (int color : {2, 3}) {
      // 2 bits: a palette the library corrects on both systems.
      std::vector<PngChunk> chunks = SmallFile(color, 8192, color == 3 ? 2 : 8);
      for (const PngChunk& chunk : c.before) {
        Insert(chunks, c.afterPalette || color != 3 ? "IDAT" : "PLTE", chunk);
      }
      out.push_back({c.name + (color == 3 ? " palette" : " rgb"), JoinPng(chunks)});
    }
  }
}

void AddHeaders(std::vector<ReaderCase>& out) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    std::uint8_t depth, color, compression, filter, interlace;
  } cases[] = {
      {"zero width", 0, 4, 8, 2, 0, 0, 0},        {"width past the library's limit", 1000001, 1, 8, 2, 0, 0, 0},
      {"depth 3", 5, 4, 3, 0, 0, 0, 0},           {"16-bit palette", 5, 4, 16, 3, 0, 0, 0},
      {"colour type 5", 5, 4, 8, 5, 0, 0, 0},     {"compression 1", 5, 4, 8, 2, 1, 0, 0},
      {"filter method 64", 5, 4, 8, 2, 0, 64, 0}, {"interlace 2", 5, 4, 8, 2, 0, 0, 2},
  };
  for (const Case& c : cases) {
    std::vector<PngChunk> chunks = SmallFile();
    chunks[0].data = {static_cast<std::uint8_t>(c.width >> 24),
                      static_cast<std::uint8_t>(c.width >> 16),
                      static_cast<std::uint8_t>(c.width >> 8),
                      static_cast<std::uint8_t>(c.width),
                      0,
                      0,
                      0,
                      static_cast<std::uint8_t>(c.height),
                      c.depth,
                      c.color,
                      c.compression,
                      c.filter,
                      c.interlace};
    out.push_back({c.name, JoinPng(chunks), false, DecodeResult::kBadHeader});
  }
}

TEST(PngDecoderTest, RefusesAPictureOverThePixelLimitFromItsHeaderAlone) {
  std::vector<PngChunk> chunks = SmallFile();
  // 8193 x 8192: a broken IDAT after it is never looked at.
  chunks[0].data = {0, 0, 0x20, 0x01, 0, 0, 0x20, 0, 8, 2, 0, 0, 0};
  // Had this data been inflated first, the result would be kUnreadable, so kTooLarge proves the
  // order of the checks.
  chunks[Find(chunks, "IDAT")].data = {1, 2, 3};
  PixelImage image;
  EXPECT_EQ(DecodePng(JoinPng(chunks), image), DecodeResult::kTooLarge);
  EXPECT_TRUE(image.pixels.empty());
}

// The largest picture at the widest depth, all zero: a few MB that inflate to
// 512 MiB. The image library sets 800 MB aside for it; the decoder inflates it a
// row at a time into the pixel array alone.
TEST(PngDecoderTest, DecodesTheLargest16BitPictureIntoItsArrayAlone) {
  constexpr std::uint32_t kSide = 8192;
  // A filter byte and 8 bytes a pixel, 65537 in all. Filter 0 means none, so zeros serve as filter
  // bytes and samples alike.
  const std::size_t rowLength = 1 + std::size_t{kSide} * 8;
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 1), Z_OK);
  const std::vector<std::uint8_t> zeros(rowLength * 64, 0);
  std::vector<std::uint8_t> compressed(1 << 20);
  std::size_t produced = 0;
  for (std::uint32_t rows = 0; rows < kSide; rows += 64) {
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    // kSide must stay a multiple of 64; otherwise the sum never equals it and the stream is not
    // finished.
    const int flush = rows + 64 == kSide ? Z_FINISH : Z_NO_FLUSH;
    // Goes on while input is left or, when finishing, while the output came back full and more may
    // be pending.
    do {
      // Growing can move the buffer, so next_out is set anew from `produced` before each call.
      if (compressed.size() - produced < 65536) compressed.resize(compressed.size() * 2);
      z.next_out = compressed.data() + produced;
      z.avail_out = static_cast<uInt>(compressed.size() - produced);
      deflate(&z, flush);
      produced = compressed.size() - z.avail_out;
    } while (z.avail_in != 0 || (flush == Z_FINISH && z.avail_out == 0));
  }
  deflateEnd(&z);
  compressed.resize(produced);
  std::vector<PngChunk> chunks = SmallFile();
  chunks[0].data = {0, 0, 0x20, 0, 0, 0, 0x20, 0, 16, 6, 0, 0, 0};
  chunks[Find(chunks, "IDAT")].data = compressed;
  PixelImage image;
  ASSERT_EQ(DecodePng(JoinPng(chunks), image), DecodeResult::kDecoded);
  // Checked first because all_of is true for an empty range.
  ASSERT_EQ(image.pixels.size(), std::size_t{kSide} * kSide);
  EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) { return p == 0; }));
}

bool HasPngSignature(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t signature[] = {137, 80, 78, 71, 13, 10, 26, 10};
  return bytes.size() >= 8 && std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

// A grey picture of up to 8 bits with a tRNS key and a colour space chunk: the
// library misreads its key (LibraryMisreads), and the other readers do not
// correct its colours, so only the verdict has an oracle.
bool KeyedGreyWithColorSpace(const std::vector<std::uint8_t>& bytes) {
  const std::vector<PngChunk> chunks = SplitPng(bytes);
  const bool keyed = std::ranges::any_of(chunks, [](const PngChunk& c) { return c.type == "tRNS"; });
  return keyed && HasColorSpace(bytes) && !chunks.empty() && chunks[0].type == "IHDR" && chunks[0].data.size() == 13 &&
         chunks[0].data[9] == 0 && chunks[0].data[8] <= 8;
}

// Every PNG of the fuzz corpora gets libpng's verdict, and libspng's words;
// every other file is refused for its header.
void AddCorpora(std::vector<ReaderCase>& out) {
  int pngs = 0;
  for (const char* folder : {"image", "png_decoder"}) {
    for (testing::VariantFile& file : testing::CorpusFiles(folder)) {
      if (!HasPngSignature(file.bytes)) {
        out.push_back({file.name, std::move(file.bytes), false, DecodeResult::kBadHeader, testing::kVerdictOnly});
        continue;
      }
      PixelImage library;
      const bool read = LoadThroughLibrary(file.bytes, library) == ImageResult::kLoaded;
      const unsigned unlike = KeyedGreyWithColorSpace(file.bytes) ? testing::kVerdictOnly : testing::kStbDiffers;
      out.push_back({file.name, std::move(file.bytes), read, std::nullopt, unlike});
      ++pngs;
    }
  }
  EXPECT_GT(pngs, 0);
}

std::vector<ReaderCase> PngCases() {
  std::vector<ReaderCase> cases;
  AddColorVariants(cases);
  AddGammas(cases);
  AddCompressions(cases);
  AddDamagedChunks(cases);
  AddDamagedImageData(cases);
  AddColorSpaceChunks(cases);
  AddHeaders(cases);
  AddCorpora(cases);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Png, ReaderComparisonTest,
                         ::testing::Values(testing::ComparedDecoder{
                             .name = "Png", .decode = DecodePng, .cases = PngCases, .readers = ExpectPngReaders}),
                         testing::DecoderName);

}  // namespace
}  // namespace morvex
