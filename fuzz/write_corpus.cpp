// Writes the seed corpora under the folder given (fuzz/corpus): small valid
// inputs of each kind, and a few that stop at each check. Run it again after
// changing a seed here and commit what it writes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bsp_writer.h"
#include "support/game_files.h"
#include "support/gif_files.h"
#include "support/png_files.h"
#include "support/decoder_variants.h"

namespace {

using morvex::testing::BspDirectory;
using morvex::testing::BspFile;
using morvex::testing::BspHeader;
using morvex::testing::BspWithTexInfo;
using morvex::testing::MakePak;
using morvex::testing::MakePalettePcx;
using morvex::testing::TexInfoRecord;

using Bytes = std::vector<std::uint8_t>;

// Copies by the view's length, so zero bytes inside the text survive when the view was built with
// an explicit length or an sv literal.
Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Joins one record for each name, in the order given and with repeats kept, into the bytes of a
// texture info lump.
Bytes Records(const std::vector<std::string_view>& names) {
  Bytes lump;
  for (std::string_view name : names) {
    const Bytes record = TexInfoRecord(name);
    lump.insert(lump.end(), record.begin(), record.end());
  }
  return lump;
}

// Puts each seed at root/target/name, where the target is a folder of its own under the root.
// Files are replaced but never removed, so a seed that is renamed or dropped here leaves its old
// file behind. Two seeds of one target must not share a name, or the second overwrites the first.
class CorpusWriter {
 public:
  explicit CorpusWriter(std::filesystem::path root) : root_(std::move(root)) {}

  void Write(std::string_view target, std::string_view name, const Bytes& bytes) {
    const std::filesystem::path folder = root_ / target;
    // This overload throws if the folder cannot be made, which ends the run instead of setting
    // failed_.
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flag is only ever set, never cleared: later seeds are still written after a failure, and
    // main turns the flag into the exit status.
    if (!out) failed_ = true;
  }
  void Write(std::string_view target, std::string_view name, std::string_view text) {
    Write(target, name, FromText(text));
  }
  bool failed() const { return failed_; }

 private:
  std::filesystem::path root_;
  bool failed_ = false;
};

void WriteMaps(CorpusWriter& corpus) {
  // The first and third names are equal and the fourth differs from them only in case, so the seed
  // holds an exact repeat and a repeat in other letters.
  corpus.Write("map", "textures.bsp",
               BspWithTexInfo(Records({"e1u1/floor1_1", "e1u1/wall2", "e1u1/floor1_1", "E1U1/FLOOR1_1"})));
  std::array<Bytes, 19> lumps;
  // Lumps 0, 3, 6 and so on stay empty and the others hold four bytes equal to their index, for
  // example 04 04 04 04 in lump 4, so a mix-up of lumps shows in the bytes.
  for (std::size_t i = 0; i < lumps.size(); ++i) lumps[i].assign(i % 3 == 0 ? 0 : 4, static_cast<std::uint8_t>(i));
  // Lump 5 is the one for texture info; this replaces its filler with real records, whose names
  // contain spaces to trim or keep.
  lumps[5] = Records({"e2u1/sky", "  spaced name  "});
  corpus.Write("map", "all_lumps.bsp", BspFile(lumps));
  // Names that climb out of a folder, start at a root or name a drive, and last a name of 32
  // characters, which fills the format's name field with no closing zero.
  corpus.Write("map", "unsafe_names.bsp",
               BspWithTexInfo(Records({"../up", "/abs", "\\abs", "c:drive", "a\\..\\b", std::string(32, 'n')})));
  Bytes partial = Records({"e1u1/a", "e1u1/b", "e1u1/c"});
  // Three records of 76 bytes make 228; cutting to 227 leaves two whole records and a third that
  // is one byte short.
  partial.resize(2 * 76 + 75);
  corpus.Write("map", "partial_record.bsp", BspWithTexInfo(partial));
  BspDirectory pastTheEnd;
  // The lump starts 4 bytes before the end of the header and claims 76, so 72 of its bytes lie
  // past that end.
  pastTheEnd[5] = {morvex::testing::kBspWriterHeaderSize - 4, 76};
  corpus.Write("map", "past_the_end.bsp", BspHeader(pastTheEnd));
  // The length is given because the text contains zeros. These 8 bytes are the magic and version
  // 38 (0x26), with no lump directory after them.
  corpus.Write("map", "header_only.bsp", std::string_view("IBSP\x26\0\0\0", 8));
  corpus.Write("map", "version_46.bsp", BspHeader({}, "IBSP", 46));
}

// Small PNGs of every colour type and depth, interlaced or not, with tRNS and gAMA.
void WritePngs(CorpusWriter& corpus) {
  using morvex::testing::PngRecipe;
  struct Kind {
    int color;
    std::vector<int> depths;
  };
  // Each PNG colour type with the depths the standard allows for it: grey, RGB, palette, grey with
  // alpha, RGB with alpha. That is 15 pairs, and 30 files with interlacing off and on.
  const Kind kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  std::uint32_t seed = 1;
  for (const Kind& kind : kinds) {
    for (int depth : kind.depths) {
      for (bool interlaced : {false, true}) {
        PngRecipe recipe;
        // At depth 1 a row of 9 pixels needs a second byte with only one bit in use. A picture of
        // 9 x 6 is also large enough for all seven Adam7 passes to have pixels.
        recipe.width = 9;
        recipe.height = 6;
        recipe.color = kind.color;
        recipe.depth = depth;
        recipe.interlaced = interlaced;
        if (kind.color == 3) {
          // A palette may not have more entries than the depth can index: depth 1 gets 2 colours
          // (6 bytes), the deeper ones 5 (15 bytes, the last being 14 * 17 = 238).
          for (int i = 0; i < 3 * std::min(5, 1 << depth); ++i)
            recipe.palette.push_back(static_cast<std::uint8_t>(i * 17));
          // In a palette picture tRNS holds one alpha per entry: the first is clear, the second
          // about half, and entries beyond the list are opaque.
          recipe.transparency = {0, 128};
        } else if (kind.color == 0) {
          // For grey pictures tRNS is one 16-bit big-endian sample, here the value 1, that marks
          // the transparent shade.
          recipe.transparency = {0, 1};
        } else if (kind.color == 2) {
          // For RGB it is three 16-bit samples, here 7, 8 and 9. Types 4 and 6 carry their own
          // alpha, so PNG allows them no tRNS.
          recipe.transparency = {0, 7, 0, 8, 0, 9};
        }
        // The image library on Linux drops a palette's gamma correction, so no palette gets one here.
        if (interlaced && kind.color != 3) recipe.gamma = 100000;
        // Colour type, depth and interlacing together make the name unique, as in c3d4i.png.
        const std::string name =
            "c" + std::to_string(kind.color) + "d" + std::to_string(depth) + (interlaced ? "i" : "") + ".png";
        // The sample seed goes up with each file, so pictures of the same shape still get
        // different seeds. A kind inserted earlier in the list changes the seeds of those after
        // it.
        corpus.Write("png_decoder", name,
                     morvex::testing::WritePng(recipe, morvex::testing::PngSampleRows(recipe, seed++)));
      }
    }
  }
}

// Small GIFs: global and local tables, transparency, interlacing, clear codes,
// a second image, odd code sizes.
// Unfiltering: each filter at the common pixel widths (the filter, the bytes
// of a pixel less one, then the row before and the filtered row, 34 pixels each).
void WritePngUnfilterRows(CorpusWriter& corpus) {
  // Filters 0 to 4 are the five that PNG defines: none, sub, up, average and Paeth.
  for (std::uint8_t filter = 0; filter < 5; ++filter) {
    for (const int bpp : {1, 3, 4, 6, 8}) {
      Bytes seed = {filter, static_cast<std::uint8_t>(bpp - 1)};
      // The cast keeps the value modulo 256, so with filter 0 the byte at i = 7 is 259 - 256 = 3.
      // At 3 bytes a pixel the two rows take 204 bytes and the whole seed 206.
      for (int i = 0; i < 2 * 34 * bpp; ++i) seed.push_back(static_cast<std::uint8_t>(i * 37 + filter));
      corpus.Write("png_unfilter", "filter" + std::to_string(filter) + "_bpp" + std::to_string(bpp), seed);
    }
  }
}

// Each recipe is a copy of the base with a few fields changed, so a file that fails points to the
// feature in its name. A change to the base reaches all of them.
void WriteGifs(CorpusWriter& corpus) {
  using morvex::testing::GifRecipe;
  std::vector<std::pair<std::string, GifRecipe>> recipes;
  GifRecipe base;
  base.globalEntries = 16;
  base.width = 9;
  base.height = 7;
  recipes.emplace_back("global.gif", base);
  GifRecipe local = base;
  local.localEntries = 4;
  local.transparent = 2;
  recipes.emplace_back("local_transparent.gif", local);
  GifRecipe interlaced = base;
  interlaced.interlaced = true;
  // The first pass of an interlaced GIF takes every eighth row; with 11 rows it has two, 0 and 8,
  // where the base's 7 rows would give it one.
  interlaced.height = 11;
  recipes.emplace_back("interlaced.gif", interlaced);
  GifRecipe cleared = base;
  cleared.globalEntries = 256;
  cleared.width = 40;
  cleared.height = 30;
  cleared.clearEvery = 50;
  cleared.blockSize = 17;
  recipes.emplace_back("cleared.gif", cleared);
  GifRecipe frames = base;
  frames.secondImage = true;
  // The screen is larger than the picture and the picture is moved right: columns 5 to 13 of 20
  // are covered by the first image.
  frames.screenWidth = 20;
  frames.screenHeight = 20;
  frames.left = 5;
  recipes.emplace_back("two_images.gif", frames);
  GifRecipe odd = base;
  odd.globalEntries = 2;
  // GIF normally uses a minimum code size of 2 even for two colours, so a size of 1 is the unusual
  // case.
  odd.minimumCodeSize = 1;
  recipes.emplace_back("code_size_1.gif", odd);
  GifRecipe bare = base;
  bare.globalEntries = 0;
  bare.minimumCodeSize = 8;
  recipes.emplace_back("no_table.gif", bare);
  for (const auto& [name, recipe] : recipes) corpus.Write("gif_decoder", name, morvex::testing::MakeGif(recipe));
}

void WriteNumberTexts(CorpusWriter& corpus) {
  // The files are numbered by position, so a text added in the middle renames those after it; add
  // new ones at the end. 1e999 is larger than a double can hold.
  const std::string_view texts[] = {"64",    "0.5", "-3.5", "  12abc", "1d2",   "&H1F",
                                    "&b101", "&17", "&O17", "1e999",   "0x200", "1.234567890123457e+16"};
  int i = 0;
  for (std::string_view text : texts) corpus.Write("number_text", "text" + std::to_string(i++), text);
}

// The first byte holds the options (bits 0-1) and the current directory (bits 2-3).
void WritePaths(CorpusWriter& corpus) {
  // A view made from a plain literal ends at the first zero, so paths whose option byte is zero
  // give their length, that byte included. In the byte 0x0e (binary 1110) the options are 2 and
  // the directory is 3.
  const std::string_view paths[] = {std::string_view("\0textures\\base1", 15),
                                    std::string_view("\0C:/Quake/baseq2/../textures", 28),
                                    std::string_view("\0a / b c /d", 11),
                                    std::string_view("\0 / srv //q2/..", 15),
                                    "\x01a\\b",
                                    "\x02tex",
                                    "\x0a.",
                                    "\x03../x/./y",
                                    "\x0e\\\\server\\share"};
  int i = 0;
  for (std::string_view path : paths) corpus.Write("normalize_path", "path" + std::to_string(i++), path);
}

// Arguments separated by zero bytes.
void WriteCommandLines(CorpusWriter& corpus) {
  using namespace std::string_view_literals;
  // The sv suffix takes the length from the literal; without it each line would end at its first
  // separator. Two separators in a row stand for an empty argument, which ParseCommandLine takes
  // as the end of the list.
  const std::string_view lines[] = {
      "-PAL\0q2\0-F\0C:\\quake2\\baseq2\\textures\\e1u1\0-LU\0q2.dat"sv,
      "-R\0-SK\0-SF\0-NC\0-S16"sv,
      "-SetAlpha\0&H80\0-Source\0q2dm1"sv,
      "-sa\0256.5"sv,
      "-Replace\0\0-SKip"sv,
      "-PALette\0-Folder"sv,
      "-Replace\0-Help\0x"sv,
      "-h"sv,
      " -R \0image.tga"sv,
      "-s"sv,
  };
  int i = 0;
  for (std::string_view line : lines) corpus.Write("command_line", "args" + std::to_string(i++), line);
}

// The decoders' seeds: every variant of each format, the crafted files among them.
void WriteDecoderVariants(CorpusWriter& corpus) {
  using namespace morvex::testing;
  const std::pair<std::string_view, std::vector<VariantFile>> formats[] = {
      {"targa_decoder", TargaVariants()},
      {"bitmap_decoder", BitmapVariants()},
      {"pcx_decoder", PcxVariants()},
      {"jpeg_decoder", JpegVariants()},
  };
  // Variants, twins and the single files below share one folder per decoder, so their names must
  // differ across these lists as well.
  for (const auto& [target, files] : formats) {
    for (const VariantFile& file : files) corpus.Write(target, file.name, file.bytes);
  }
  const std::pair<std::string_view, std::vector<VariantTwin>> twins[] = {
      {"targa_decoder", TargaTwins()},
      {"bitmap_decoder", BitmapTwins()},
      {"pcx_decoder", PcxTwins()},
  };
  for (const auto& [target, files] : twins) {
    // Only the variant of each twin becomes a seed; the other half of the pair is not written.
    for (const VariantTwin& file : files) corpus.Write(target, file.name, file.variant);
  }
  // The prefix keeps a damaged file from overwriting a variant of the same name.
  for (const VariantFile& file : BitmapDamaged()) corpus.Write("bitmap_decoder", "damaged_" + file.name, file.bytes);
  for (const VariantFile& file : PcxDamaged()) corpus.Write("pcx_decoder", "damaged_" + file.name, file.bytes);
  corpus.Write("targa_decoder", "empty_postage_stamp", EmptyPostageStampTarga());
  corpus.Write("jpeg_decoder", "exif_count", ExifCountJpeg());
  corpus.Write("jpeg_decoder", "five_channels", FiveChannelJpeg());
}

}  // namespace

// Palette pictures and archives: a whole one, and one stopping at each check.
void WritePakPalettes(CorpusWriter& corpus) {
  Bytes colors(768);
  // 768 bytes are 256 colours of three channels; the values wrap at 256, so byte 37 is 259 - 256 =
  // 3.
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes pcx = MakePalettePcx(colors);
  corpus.Write("pak_palette", "colormap.pcx", pcx);
  // Another entry comes first, so a search has to go past it to find the palette picture.
  corpus.Write("pak_palette", "pak0.pak", MakePak({{"pics/other.pcx", FromText("x")}, {"pics/colormap.pcx", pcx}}));
  // The name differs from the wanted one in its last letter only.
  corpus.Write("pak_palette", "no_colormap.pak", MakePak({{"pics/colormap.pcy", pcx}}));
  // The entry is found by name, but it holds the bare 768 colour bytes instead of a PCX file.
  corpus.Write("pak_palette", "no_palette.pak", MakePak({{"pics/colormap.pcx", colors}}));
  Bytes outside = MakePak({{"pics/colormap.pcx", pcx}});
  // This is the top byte of a little-endian number, so the length becomes at least 0x10000000, far
  // more than the archive holds.
  outside[outside.size() - 1] = 0x10;  // the entry's length
  corpus.Write("pak_palette", "entry_outside.pak", outside);
  Bytes directoryOutside = MakePak({{"pics/colormap.pcx", pcx}});
  // Bytes 4 to 7 of a PAK hold the offset of the directory, low byte first. The directory is last
  // in the file, so a larger offset takes its end past the file's.
  directoryOutside[4] = 0xFF;
  corpus.Write("pak_palette", "directory_outside.pak", directoryOutside);
  // The magic alone: the directory's offset and length are not there to be read.
  corpus.Write("pak_palette", "header_only.pak", FromText("PACK"));
}

// Exits with 2 on wrong usage and 1 if a file could not be written, after trying the rest. The
// writers do not depend on each other's order.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_corpus <corpus folder>\n", stderr);
    return 2;
  }
  CorpusWriter corpus(argv[1]);
  WriteMaps(corpus);
  WritePngs(corpus);
  WritePngUnfilterRows(corpus);
  WriteGifs(corpus);
  WriteNumberTexts(corpus);
  WritePaths(corpus);
  WriteCommandLines(corpus);
  WritePakPalettes(corpus);
  WriteDecoderVariants(corpus);
  return corpus.failed() ? 1 : 0;
}
