/*
 * Builds image files in memory as input for decoders: TGA, BMP, PCX and JPEG on their own, and a
 * mixed set that adds PNG and GIF. A small recipe struct describes a file, a writer turns it into
 * bytes, and the public functions collect the results under names. The twin lists pair a file with
 * a plain true-colour one of the same picture, whose colours are worked out again from the shared
 * pixel pattern and the palette formulas. A change to a pattern, palette or row layout in a writer
 * therefore has to be made in the matching colour function too.
 */
#include "support/decoder_variants.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include <jpeglib.h>

#include "support/gif_files.h"
#include "support/png_files.h"

namespace morvex::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps the low 8 bits, so callers may pass wider numbers: i * 7 for i = 255 is 1785 and is stored
// as 249. The palette writers rely on this wrapping.
void Put8(Bytes& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
void Put16(Bytes& out, unsigned value) {
  Put8(out, value & 0xFF);
  Put8(out, value >> 8 & 0xFF);
}
// Low half first, so 0x12345678 becomes 78 56 34 12. A colour word 0xAARRGGBB put this way lands
// as blue, green, red, alpha, which is the order 32-bit TGA and BMP pixels have.
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Append(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// A pattern with runs in it (pairs of equal columns) and every value touched.
unsigned Pattern(int x, int y, int channel) {
  // Depends on nothing but its arguments, so the twin builders can ask for the same pixel again
  // instead of keeping it. The integer division makes the pairs: (2, 1) and (3, 1) in channel 0
  // both give 41 + 23 + 7 = 71.
  return static_cast<unsigned>((x / 2) * 41 + y * 23 + channel * 67 + (x / 2) * y * 7) & 0xFF;
}

// ---------------------------------------------------------------- TGA

struct TargaSpec {
  // The recipes below are positional lists in this member order, so a member inserted anywhere but
  // at the end shifts the values of those lists without an error from the compiler, most members
  // being plain ints.
  std::string name;
  // 1 is colour-mapped, 2 true colour and 3 grey; adding 8 gives the run-length form, so 9, 10 and
  // 11.
  int type = 2;
  int pixelBits = 24;
  int width = 5;
  int height = 3;
  // Bit 0x20 stores the top row first, bit 0x10 stores rows from right to left, and the low four
  // bits count the alpha bits. The pixel bytes are written the same whatever the origin says.
  int descriptor = 0;
  int colorMapType = 0;
  // The pixel value that the first stored map entry stands for. The map holds mapLength entries
  // from there on; nothing is written for the values below it.
  int firstEntry = 0;
  int mapLength = 0;
  int entryBits = 0;
  int idLength = 0;
  bool footer = false;
};

// One stored pixel of `bytes` bytes; 8-bit ones are indices.
Bytes TargaPixel(const TargaSpec& recipe, int x, int y) {
  Bytes pixel;
  // Rounds up to whole bytes, so 15-bit pixels take two like 16-bit ones.
  const int bytes = (recipe.pixelBits + 7) / 8;
  for (int c = 0; c < bytes; ++c) Put8(pixel, Pattern(x, y, c));
  if (recipe.pixelBits == 8 && recipe.colorMapType != 0 && recipe.mapLength < 256) {
    // Folds the index into a range slightly larger than the map, so that values outside the map
    // can turn up as well. With firstEntry 3 and mapLength 40 the result is 0 to 46, while the map
    // covers 3 to 42.
    pixel[0] = static_cast<std::uint8_t>(pixel[0] % (recipe.mapLength + recipe.firstEntry + 4));
  }
  // Two-byte indices are folded as one number, not byte by byte, and go back low byte first. For
  // 300 entries from 2 on the range is 0 to 305. A 16-bit pixel of another type keeps its pattern
  // bytes.
  if (recipe.pixelBits == 16 && (recipe.type == 1 || recipe.type == 9)) {
    const unsigned stored = pixel[0] | static_cast<unsigned>(pixel[1]) << 8;
    const unsigned value = stored % static_cast<unsigned>(recipe.mapLength + recipe.firstEntry + 4);
    pixel = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  }
  return pixel;
}

// Packets of up to 128 pixels running on across rows: repeats for equal pixels,
// raw packets otherwise.
Bytes TargaRunLength(const std::vector<Bytes>& pixels) {
  Bytes out;
  std::size_t i = 0;
  while (i < pixels.size()) {
    std::size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run >= 2) {
      // The packet header stores the count less one under the high bit: 0x81 repeats a pixel
      // twice, 0xFF repeats it 128 times, the most seven bits can say.
      Put8(out, 0x80 | static_cast<unsigned>(run - 1));
      Append(out, pixels[i]);
      i += run;
      continue;
    }
    std::size_t raw = 1;
    // A raw packet stops before a pixel that equals its successor, leaving the pair to a repeat
    // packet. For A B C C it takes A and B and stops at the first C. The very last pixel has no
    // successor to compare with and is taken along.
    while (i + raw < pixels.size() && raw < 128 &&
           (i + raw + 1 >= pixels.size() || pixels[i + raw] != pixels[i + raw + 1])) {
      ++raw;
    }
    Put8(out, static_cast<unsigned>(raw - 1));
    for (std::size_t k = 0; k < raw; ++k) Append(out, pixels[i + k]);
    i += raw;
  }
  return out;
}

// Writes the 18-byte header, the image id, the colour map, the pixels and, if asked, the extension
// area and footer, in that order. The pixelsWriter, when given, takes over the pixel data alone:
// it appends what it likes after the map, and the header still describes the recipe.
Bytes TargaFile(const TargaSpec& recipe,
                const std::function<void(Bytes&, const std::vector<Bytes>&)>& pixelsWriter = {}) {
  Bytes out;
  Put8(out, static_cast<unsigned>(recipe.idLength));
  Put8(out, static_cast<unsigned>(recipe.colorMapType));
  Put8(out, static_cast<unsigned>(recipe.type));
  Put16(out, static_cast<unsigned>(recipe.firstEntry));
  Put16(out, static_cast<unsigned>(recipe.mapLength));
  Put8(out, static_cast<unsigned>(recipe.entryBits));
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(recipe.width));
  Put16(out, static_cast<unsigned>(recipe.height));
  Put8(out, static_cast<unsigned>(recipe.pixelBits));
  Put8(out, static_cast<unsigned>(recipe.descriptor));
  for (int i = 0; i < recipe.idLength; ++i) Put8(out, 'i');
  if (recipe.colorMapType != 0) {
    const int entryBytes = (recipe.entryBits + 7) / 8;
    for (int e = 0; e < recipe.mapLength; ++e) {
      // TargaWord rebuilds map entries with this same formula, so the two have to stay equal. Byte
      // 1 of entry 2 is 10 + 77 + 13 = 100.
      for (int c = 0; c < entryBytes; ++c) Put8(out, static_cast<unsigned>(e * 5 + c * 77 + 13) & 0xFF);
    }
  }
  std::vector<Bytes> pixels;
  // Here y counts rows in the order they are stored; which edge of the picture row 0 belongs to
  // follows from the descriptor.
  for (int y = 0; y < recipe.height; ++y) {
    for (int x = 0; x < recipe.width; ++x) pixels.push_back(TargaPixel(recipe, x, y));
  }
  if (pixelsWriter) {
    pixelsWriter(out, pixels);
  } else if (recipe.type >= 9) {
    Append(out, TargaRunLength(pixels));
  } else {
    for (const Bytes& pixel : pixels) Append(out, pixel);
  }
  if (recipe.footer) {
    // Taken before the area is appended, since the footer has to give the offset at which the area
    // begins. The area's first two bytes are its own length, 0x01EF = 495.
    const auto extension = static_cast<std::uint32_t>(out.size());
    Bytes area(495, 0);
    area[0] = 0xEF;
    area[1] = 0x01;
    Append(out, area);
    Put32(out, extension);
    Put32(out, 0);
    // The view leaves out the literal's terminating zero, so the one that closes the 18-byte
    // signature is written separately. Together with the two offsets the footer is 26 bytes.
    for (char c : std::string_view("TRUEVISION-XFILE.")) Put8(out, static_cast<unsigned char>(c));
    Put8(out, 0);
  }
  return out;
}

}  // namespace

std::vector<VariantFile> TargaVariants() {
  std::vector<VariantFile> files;
  const auto add = [&](const TargaSpec& recipe) { files.push_back({recipe.name, TargaFile(recipe)}); };
  constexpr std::array<int, 4> kOrigins = {0x00, 0x20, 0x10, 0x30};
  for (int origin : kOrigins) {
    // Names carry the origin bits as a number from 0 to 3, so 0x20 becomes _origin2.
    const std::string o = "_origin" + std::to_string(origin >> 4);
    for (int type : {2, 10}) {
      const std::string t = type == 10 ? "_rle" : "";
      add({"true16" + t + o, type, 16, 5, 3, origin});
      add({"true24" + t + o, type, 24, 5, 3, origin});
      // The added 8 declares the fourth byte of a pixel as eight alpha bits.
      add({"true32" + t + o, type, 32, 7, 4, origin | 8});
    }
    for (int type : {1, 9}) {
      const std::string t = type == 9 ? "_rle" : "";
      add({"mapped24" + t + o, type, 8, 5, 3, origin, 1, 0, 256, 24});
    }
    add({"grey" + o, 3, 8, 5, 3, origin});
    add({"grey_rle" + o, 11, 8, 3, 5, origin});
  }
  add({"mapped32_rle", 9, 8, 9, 4, 0x20, 1, 0, 64, 32});
  add({"true16_after_map", 2, 16, 5, 3, 0, 1, 0, 9, 15});
  add({"true16_rle_after_map", 10, 16, 5, 3, 0, 1, 0, 9, 15, 3});
  add({"image_id", 2, 24, 4, 4, 0x20, 0, 0, 0, 0, 17});
  add({"one_pixel", 2, 32, 1, 1});
  add({"wide_rle", 10, 32, 300, 2});
  add({"footer_true24", 2, 24, 5, 3, 0, 0, 0, 0, 0, 0, true});
  add({"footer_true15", 2, 15, 5, 3, 0x20, 0, 0, 0, 0, 0, true});
  add({"footer_true15_rle", 10, 15, 5, 3, 0, 0, 0, 0, 0, 0, true});
  add({"refused_grey24", 3, 24, 5, 3});
  add({"refused_true8", 2, 8, 5, 3});
  // A map type of 2 with a length of 0 changes the header byte alone, as no map entries follow.
  // The type of 33 in the next recipe counts as 9 or more in TargaFile, so its pixels are written
  // as run-length packets.
  add({"refused_map_type2", 2, 24, 5, 3, 0, 2});
  add({"refused_type33", 33, 8, 5, 3});
  // Run-length packets past the last pixel: one that the last row's padding
  // takes (an 8-bit row of 5 pads to 8), and one that ends the picture early.
  {
    // The picture has 10 pixels and the two packets claim 7 + 6 = 13: the 5 of the first row and a
    // padded 8 for the second.
    TargaSpec recipe{"rle_into_padding", 11, 8, 5, 2};
    files.push_back({recipe.name, TargaFile(recipe, [](Bytes& out, const std::vector<Bytes>&) {
                       Put8(out, 0x80 | 6);  // 7 pixels
                       Put8(out, 40);
                       Put8(out, 0x80 | 5);  // 6 pixels where 3 are left and 3 more fit in padding
                       Put8(out, 200);
                     })});
  }
  {
    TargaSpec recipe{"truncated", 2, 24, 5, 3};
    Bytes bytes = TargaFile(recipe);
    // The pixels take 45 bytes and 41 stay, which loses the last pixel whole and one byte of the
    // pixel before it.
    bytes.resize(bytes.size() - 4);
    files.push_back({recipe.name, bytes});
  }
  return files;
}

namespace {

// Scales 0 to 31 onto 0 to 255, rounding down: 16 becomes 4080 / 31 = 131 and 31 becomes 255. The
// mask lets the caller pass a shifted word with higher channels still in it.
std::uint32_t TargaChannel5(unsigned value) { return (value & 0x1F) * 0xFF / 0x1F; }

// A stored pixel or map entry of `bits` as the format defines its colour.
std::uint32_t TargaColor(const std::uint8_t* p, int bits) {
  // Depths of 15 and 16 share the two-byte case, where the top bit is ignored and the colour is
  // opaque. One-byte depths must not come here, because the default case reads four bytes;
  // TargaWord handles those as grey values or as map indices.
  switch ((bits + 7) / 8) {
    case 2: {
      const unsigned v = p[0] | static_cast<unsigned>(p[1]) << 8;
      return 0xFF000000 | TargaChannel5(v >> 10) << 16 | TargaChannel5(v >> 5) << 8 | TargaChannel5(v);
    }
    case 3: return 0xFF000000 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    default: return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
}

// The word the format gives a pixel of the recipe's file: colour-mapped
// values through the map from its first entry on (opaque black elsewhere),
// grey values as grey, and colours as they are stored.
std::uint32_t TargaWord(const TargaSpec& recipe, const Bytes& pixel) {
  // Takes the run-length types back to their plain kinds, for example 11 to 3, since packing does
  // not change the colours.
  const int kind = recipe.type > 8 ? recipe.type - 8 : recipe.type;
  if (kind == 3) {
    // Two-byte grey pixels hold the grey value first and alpha second. The multiplication below
    // copies the grey into all three channels, so 0x40 gives 0x404040.
    const std::uint32_t alpha = recipe.pixelBits == 16 ? pixel[1] : 0xFF;
    return alpha << 24 | pixel[0] * 0x010101u;
  }
  if (kind != 1) return TargaColor(pixel.data(), recipe.pixelBits);
  // Counts from the start of the map, so it may be negative. With firstEntry 3 and 40 entries,
  // value 2 gives -1 and value 43 gives 40; both lie outside and come out black.
  const int entry = (recipe.pixelBits == 16 ? pixel[0] | pixel[1] << 8 : pixel[0]) - recipe.firstEntry;
  if (entry < 0 || entry >= recipe.mapLength) return 0xFF000000;
  Bytes bytes;
  for (int c = 0; c < (recipe.entryBits + 7) / 8; ++c)
    Put8(bytes, static_cast<unsigned>(entry * 5 + c * 77 + 13) & 0xFF);
  return TargaColor(bytes.data(), recipe.entryBits);
}

// The recipe's picture as 32-bit true colour, stored in the same order.
Bytes TargaTrueColorTwin(const TargaSpec& recipe) {
  // Keeps the two origin bits, so both files name the same corner and the words can be written in
  // the stored order of the original. The 8 declares the alpha byte.
  TargaSpec twin{recipe.name, 2, 32, recipe.width, recipe.height, (recipe.descriptor & 0x30) | 8};
  // The pixels handed to the writer are ignored, because they were made for a 32-bit recipe. The
  // colours have to come from the pixels of the original recipe, which are made again here.
  return TargaFile(twin, [&recipe](Bytes& out, const std::vector<Bytes>&) {
    for (int y = 0; y < recipe.height; ++y) {
      for (int x = 0; x < recipe.width; ++x) Put32(out, TargaWord(recipe, TargaPixel(recipe, x, y)));
    }
  });
}

}  // namespace

std::vector<VariantTwin> TargaTwins() {
  std::vector<VariantTwin> twins;
  const auto add = [&](const TargaSpec& recipe) {
    twins.push_back({recipe.name, TargaFile(recipe), TargaTrueColorTwin(recipe)});
  };
  // Map entry k stands for the value firstEntry + k, values the map does not
  // reach for opaque black, whatever the map's first entry or its depth.
  add({"mapped32_first3", 1, 8, 6, 3, 0, 1, 3, 40, 32});
  add({"mapped16", 1, 8, 6, 3, 0, 1, 0, 20, 16});
  add({"mapped15", 1, 8, 6, 3, 0, 1, 0, 20, 15});
  // Values fold to 0 to 19 here while the map covers 8 to 15, so the first entry is not below the
  // length and there are values on both sides of the map.
  add({"mapped24_first_past_length", 1, 8, 5, 3, 0, 1, 8, 8, 24});
  add({"mapped24_rle_first_past_length", 9, 8, 5, 3, 0x20, 1, 8, 8, 24});
  add({"mapped16_values", 1, 16, 6, 3, 0, 1, 2, 300, 24});
  add({"mapped16_values_rle", 9, 16, 6, 3, 0x20, 1, 0, 4, 24});
  // A grey or true-colour picture's pixels follow its colour map, which they do
  // not use.
  add({"grey_with_map", 3, 8, 5, 3, 0, 1, 0, 16, 24});
  add({"true24_after_map", 2, 24, 5, 3, 0, 1, 0, 8, 24});
  add({"true24_rle_after_map", 10, 24, 5, 3, 0, 1, 0, 8, 24});
  add({"grey16_alpha", 3, 16, 5, 3});
  add({"grey16_alpha_rle", 11, 16, 5, 3, 0x20});
  add({"true15_without_footer", 2, 15, 5, 3});
  add({"true15_rle_without_footer", 10, 15, 5, 3});
  // Packets that run on from row to row in a column, and in a flat picture of
  // 64 x 64 in 32 packets of 128 pixels as cross-row encoders write sky and
  // clip textures.
  add({"tall_rle", 10, 24, 1, 9});
  {
    TargaSpec recipe{"flat_rle", 10, 32, 64, 64, 0x28};
    const Bytes pixel = {0x10, 0x20, 0x30, 0xFF};
    Bytes stored;
    for (int i = 0; i < 64 * 64; ++i) Append(stored, pixel);
    twins.push_back({recipe.name,
                     TargaFile(recipe,
                               [&pixel](Bytes& out, const std::vector<Bytes>&) {
                                 // A packet of 128 pixels covers two whole rows of 64, so half of
                                 // the row ends fall inside a packet.
                                 for (int i = 0; i < 32; ++i) Put8(out, 0x80 | 127), Append(out, pixel);
                               }),
                     TargaFile({"", 2, 32, 64, 64, 0x28},
                               [&stored](Bytes& out, const std::vector<Bytes>&) { Append(out, stored); })});
  }
  // The packets end at the last pixel: a packet reaching past it is cut, and
  // what follows is not read.
  {
    // The picture has 12 pixels. The first packet brings 10 and the second 11, of which 2 count,
    // so the twin is written with 10 and 2.
    TargaSpec recipe{"rle_past_the_end", 10, 24, 4, 3};
    const auto pixels = [](Bytes& out, int first, int second) {
      for (int i = 0; i < first; ++i) Put8(out, 10), Put8(out, 20), Put8(out, 30);
      for (int i = 0; i < second; ++i) Put8(out, 90), Put8(out, 80), Put8(out, 70);
    };
    twins.push_back({recipe.name,
                     TargaFile(recipe,
                               [](Bytes& out, const std::vector<Bytes>&) {
                                 Put8(out, 0x80 | 9);
                                 Put8(out, 10), Put8(out, 20), Put8(out, 30);
                                 Put8(out, 0x80 | 10);  // 11 pixels where 2 are left
                                 Put8(out, 90), Put8(out, 80), Put8(out, 70);
                                 // Filler behind the end of the picture. A decoder that read on
                                 // would take 0x85 as the start of another run, of 6 pixels,
                                 // instead of stopping quietly.
                                 for (int i = 0; i < 40; ++i) Put8(out, 0x85);
                               }),
                     TargaFile({"", 2, 24, 4, 3}, [&](Bytes& out, const std::vector<Bytes>&) { pixels(out, 10, 2); })});
  }
  return twins;
}

std::vector<std::uint8_t> EmptyPostageStampTarga() {
  TargaSpec recipe{"stamp", 2, 24, 64, 64};
  // The recipe leaves the footer off, because here the stamp must lie between the extension area
  // and the footer, and TargaFile writes those two back to back.
  Bytes out = TargaFile(recipe);
  const auto extension = static_cast<std::uint32_t>(out.size());
  Bytes area(495, 0);
  area[0] = 0xEF;
  area[1] = 0x01;
  // The stamp follows directly after the 495-byte area, and its offset goes low byte first into
  // the area's field at byte 486.
  const std::uint32_t stamp = extension + 495;
  for (int i = 0; i < 4; ++i) area[486 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(stamp >> (8 * i));
  Append(out, area);
  // The stamp's own width and height, 255 by 255. No stamp pixels follow them: the next bytes are
  // already the footer.
  Put8(out, 255);
  Put8(out, 255);
  Put32(out, extension);
  Put32(out, 0);
  for (char c : std::string_view("TRUEVISION-XFILE.")) Put8(out, static_cast<unsigned char>(c));
  Put8(out, 0);
  return out;
}

namespace {

// ---------------------------------------------------------------- BMP

struct BitmapSpec {
  // Recipes are positional lists here too, so the order of the members must stay as it is. A
  // negative height changes the header field and not the order in which BitmapRows produces rows.
  int width = 5;
  int height = 3;  // negative: top-down
  int bits = 24;
  std::uint32_t compression = 0;
  // Also decides the layout: 12 gives the short header with 16-bit sides and three-byte palette
  // entries, 40 the classic one, and anything longer holds the masks within the header itself.
  std::uint32_t headerSize = 40;
  std::uint32_t colorsUsed = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
};

std::uint32_t BitmapPaletteEntries(const BitmapSpec& recipe) {
  if (recipe.bits > 8) return 0;
  // A count of 0 stands for the full palette of the depth, 256 entries at 8 bits. A larger count
  // is taken as given, so 1000 colours at 8 bits really puts 1000 entries into the file.
  return recipe.colorsUsed != 0 ? recipe.colorsUsed : 1u << recipe.bits;
}

Bytes BitmapRows(const BitmapSpec& recipe) {
  const int height = recipe.height < 0 ? -recipe.height : recipe.height;
  // Rows are padded to a multiple of 32 bits: 7 pixels of 24 bits are 168 bits, which round up to
  // 6 words or 24 bytes.
  const std::size_t pitch =
      ((static_cast<std::size_t>(recipe.width) * static_cast<std::size_t>(recipe.bits) + 31) / 32) * 4;
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    Bytes row(pitch, 0);
    for (int x = 0; x < recipe.width; ++x) {
      const unsigned v = Pattern(x, y, 0);
      const auto ux = static_cast<std::size_t>(x);
      switch (recipe.bits) {
        // The leftmost pixel goes into the highest bit, and pixels are ORed into a row that starts
        // out zero. BitmapWord has to pick the same bit 3 of the pattern, as it picks the low
        // nibble for 4-bit pixels.
        case 1: row[ux / 8] = static_cast<std::uint8_t>(row[ux / 8] | ((v >> 3) & 1) << (7 - ux % 8)); break;
        case 4: row[ux / 2] = static_cast<std::uint8_t>(row[ux / 2] | (v & 0xF) << (ux % 2 == 0 ? 4 : 0)); break;
        case 8: row[ux] = static_cast<std::uint8_t>(v); break;
        // Whole-byte pixels, one pattern channel to a byte. For a depth of 2 the loop does not
        // run, as 2 / 8 is 0, and the row stays zero.
        default:
          for (int c = 0; c < recipe.bits / 8; ++c)
            row[ux * static_cast<std::size_t>(recipe.bits / 8) + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(Pattern(x, y, c));
      }
    }
    Append(rows, row);
  }
  return rows;
}

// The pixel bytes come ready made, so run-length data and twins pass through here as well as plain
// rows. Header and palette are built first because the file size and the pixel offset depend on
// their lengths.
Bytes BitmapFile(const BitmapSpec& recipe, const Bytes& pixels) {
  Bytes info;
  const std::uint32_t colors = BitmapPaletteEntries(recipe);
  if (recipe.headerSize == 12) {
    Put32(info, 12);
    Put16(info, static_cast<unsigned>(recipe.width));
    Put16(info, static_cast<unsigned>(recipe.height));
    Put16(info, 1);
    Put16(info, static_cast<unsigned>(recipe.bits));
  } else {
    Put32(info, recipe.headerSize);
    Put32(info, static_cast<std::uint32_t>(recipe.width));
    Put32(info, static_cast<std::uint32_t>(recipe.height));
    Put16(info, 1);
    Put16(info, static_cast<unsigned>(recipe.bits));
    Put32(info, recipe.compression);
    Put32(info, static_cast<std::uint32_t>(pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, recipe.colorsUsed);
    Put32(info, 0);
    // A header longer than 40 bytes contains the masks, and the resize fits it to its declared
    // size: zeros fill up the longer ones, while 52 bytes cut off the fourth mask. After a 40-byte
    // header the three masks are extra bytes that its size field does not count, though the pixel
    // offset does: 14 + 40 + 12 = 66 for 16-bit fields.
    if (recipe.headerSize > 40) {
      for (std::uint32_t mask : recipe.masks) Put32(info, mask);
      info.resize(recipe.headerSize, 0);
    } else if (recipe.compression == 3) {
      for (int i = 0; i < 3; ++i) Put32(info, recipe.masks[static_cast<std::size_t>(i)]);
    }
  }
  Bytes palette;
  // The 12-byte header has no field for a colour count, so its palette is always the full one,
  // whatever colorsUsed says.
  for (std::uint32_t i = 0; i < (recipe.headerSize == 12 && recipe.bits <= 8 ? 1u << recipe.bits : colors); ++i) {
    // Blue, green, red, then a zero byte unless the header is the 12-byte one. Entry 2 is 13, 253,
    // 22. BitmapIndexWord repeats these three formulas and must change with them.
    Put8(palette, i * 3 + 7);
    Put8(palette, 255 - i);
    Put8(palette, i * 11);
    if (recipe.headerSize != 12) Put8(palette, 0);
  }
  Bytes out = {'B', 'M'};
  const auto offset = static_cast<std::uint32_t>(14 + info.size() + palette.size());
  Put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, offset);
  Append(out, info);
  Append(out, palette);
  Append(out, pixels);
  return out;
}

Bytes BitmapFile(const BitmapSpec& recipe) { return BitmapFile(recipe, BitmapRows(recipe)); }

}  // namespace

std::vector<VariantFile> BitmapVariants() {
  std::vector<VariantFile> files;
  const auto add = [&](std::string name, const BitmapSpec& recipe) {
    files.push_back({std::move(name), BitmapFile(recipe)});
  };
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    const std::string b = std::to_string(bits);
    add("bits" + b, {7, 5, bits});
    add("bits" + b + "_top_down", {7, -5, bits});
    add("bits" + b + "_os2", {7, 5, bits, 0, 12});
  }
  add("bits4_few_colors", {9, 3, 4, 0, 40, 3});
  add("bits8_too_many_colors", {9, 3, 8, 0, 40, 1000});
  add("bits16_565", {6, 4, 16, 3, 40, 0, {0xF800, 0x07E0, 0x001F, 0}});
  add("bits16_555_fields", {6, 4, 16, 3, 40, 0, {0x7C00, 0x03E0, 0x001F, 0}});
  add("bits16_565_top_down", {5, -4, 16, 3, 40, 0, {0xF800, 0x07E0, 0x001F, 0}});
  for (std::uint32_t header : {52u, 56u, 108u, 124u}) {
    const std::string h = "_v" + std::to_string(header);
    if (header != 52) add("bits32_alpha" + h, {6, 4, 32, 3, header, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
    add("bits16_565" + h, {6, -4, 16, 3, header, 0, {0xF800, 0x07E0, 0x001F, 0}});
    add("bits16_plain" + h, {6, 4, 16, 0, header});
    add("bits24" + h, {6, 4, 24, 0, header, 0});
  }
  // Run-length 8-bit: runs, a literal run of odd length with its pad byte, a
  // delta, end of line, end of bitmap.
  const Bytes rle8 = {3, 9, 0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 2, 2, 1, 0, 4, 4, 5, 6, 7, 9, 8, 0, 0, 5, 200, 0, 1};
  // With a width of 8: the first row gets 9 9 9 1 2 3 4 and ends one pixel short. The delta then
  // moves 2 right and 1 up, so the literal 4 5 6 7 starts at column 2 of the third row, and of the
  // run of nine 8s two pixels fit. The last row gets five times 200.
  files.push_back({"rle8", BitmapFile({8, 4, 8, 1}, rle8)});
  files.push_back({"rle8_clipped_run", BitmapFile({4, 2, 8, 1}, {9, 7, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 1})});
  // The data stops in the middle of a code: after a full row of 7s comes a zero without the byte
  // that would say what it means.
  files.push_back({"rle8_truncated", BitmapFile({4, 2, 8, 1}, {4, 7, 0})});
  files.push_back({"rle4_truncated", BitmapFile({4, 2, 4, 2}, {4, 0x21, 0})});
  {
    Bytes short8 = BitmapFile({7, 5, 8});
    // A row is 7 pixels and one padding byte, so the missing 3 bytes are the padding and the last
    // two pixels of the last stored row.
    short8.resize(short8.size() - 3);
    files.push_back({"bits8_short_refused", short8});
  }
  add("refused_planes", {5, 3, 24, 0, 40});
  // Overwrites the low byte of the planes field, which follows the 14-byte file header, the header
  // size and the two sides: 14 + 4 + 4 + 4 = 26. BitmapFile itself puts 1 there.
  files.back().bytes[26] = 2;
  add("refused_bits2", {5, 3, 2, 0, 40});
  add("refused_fields8", {5, 3, 8, 3, 40});
  add("refused_rle8_at_4", {5, 3, 4, 1, 40});
  add("refused_rle_top_down", {5, -3, 8, 1, 40});
  add("refused_jpeg", {5, 3, 24, 4, 40});
  add("refused_zero_width", {0, 3, 24});
  return files;
}

namespace {

// The colour the format gives palette value `index` of a recipe's file: the
// entry BitmapFile writes, where the palette has one.
std::uint32_t BitmapIndexWord(const BitmapSpec& recipe, unsigned index) {
  std::uint32_t entries = recipe.headerSize == 12 ? 1u << recipe.bits : BitmapPaletteEntries(recipe);
  // A palette longer than the depth can address is capped, so 1000 entries at 8 bits count as 256.
  entries = std::min(entries, 1u << recipe.bits);
  // Index 150 in a palette of 100 ends here. For one inside, say 2, the result below is
  // 0xFF16FD0D: red 22, green 253, blue 13.
  if (index >= entries) return 0xFF000000;
  return 0xFF000000 | (index * 11 & 0xFF) << 16 | (255 - index) << 8 | ((index * 3 + 7) & 0xFF);
}

// A channel of bit-field pixels at 8 bits: value * 255 / largest, rounded
// down, or the top 8 bits of a wider one.
std::uint32_t BitmapChannel(std::uint32_t value, std::uint32_t mask) {
  // An empty mask has to leave here, as the search for its lowest set bit would never end.
  if (mask == 0) return 0;
  unsigned shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  unsigned bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  // Mask 0x07E0 gives shift 5 and 6 bits, so a stored 32 becomes 32 * 255 / 63 = 129. A ten-bit
  // channel drops its two low bits, and 1023 becomes 255. The mask's bits are taken to be
  // contiguous.
  const std::uint32_t v = (value & mask) >> shift;
  return bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1);
}

// The word the format gives pixel (x, file row y) of BitmapRows' pattern.
std::uint32_t BitmapWord(const BitmapSpec& recipe, int x, int y) {
  const unsigned v = Pattern(x, y, 0);
  switch (recipe.bits) {
    case 1: return BitmapIndexWord(recipe, (v >> 3) & 1);
    case 4: return BitmapIndexWord(recipe, v & 0xF);
    case 8: return BitmapIndexWord(recipe, v);
    default: break;
  }
  std::uint32_t value = 0;
  // Joins the bytes low one first, as BitmapRows lays them out, so that the masks apply to the
  // number a reader would load.
  for (int c = 0; c < recipe.bits / 8; ++c) value |= Pattern(x, y, c) << (8 * c);
  std::array<std::uint32_t, 4> masks = recipe.masks;
  // Without bit fields the masks in the recipe do not count and the depth implies them: 5-5-5 for
  // 16 bits and 8-8-8 for the others, with the fourth byte as alpha at 32 bits.
  if (recipe.compression == 0) {
    masks = recipe.bits == 16
                ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x1F, 0}
                : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, recipe.bits == 32 ? 0xFF000000 : 0};
  } else if (recipe.headerSize < 56) {
    masks[3] = 0;
  }
  // No alpha mask means opaque, not clear; BitmapChannel alone would return 0 for it.
  const std::uint32_t alpha = masks[3] == 0 ? 0xFF : BitmapChannel(value, masks[3]);
  return alpha << 24 | BitmapChannel(value, masks[0]) << 16 | BitmapChannel(value, masks[1]) << 8 |
         BitmapChannel(value, masks[2]);
}

// A 32-bit twin of the same sides and row order from the words of its rows as
// the file stores them.
Bytes BitmapWordsTwin(int width, int height, const std::vector<std::uint32_t>& words) {
  Bytes pixels;
  for (std::uint32_t word : words) Put32(pixels, word);
  // The height keeps its sign, so the twin has the row order of its original. Rows of 32-bit
  // pixels need no padding, which is why the words can be written as one stretch.
  return BitmapFile({width, height, 32}, pixels);
}

Bytes BitmapTwin(const BitmapSpec& recipe) {
  std::vector<std::uint32_t> words;
  for (int y = 0; y < (recipe.height < 0 ? -recipe.height : recipe.height); ++y) {
    for (int x = 0; x < recipe.width; ++x) words.push_back(BitmapWord(recipe, x, y));
  }
  return BitmapWordsTwin(recipe.width, recipe.height, words);
}

// Run-length 8-bit rows as ImageMagick writes them: runs of equal values, an
// end-of-line code after every row, the last one too, then the end of the bitmap.
Bytes RunLength8Rows(const std::vector<std::vector<std::uint8_t>>& rows) {
  Bytes out;
  for (const std::vector<std::uint8_t>& row : rows) {
    for (std::size_t x = 0; x < row.size();) {
      // A lone value is written as a run of 1, so the output has no literal runs: a row of 5 5 7
      // becomes 2 5, 1 7 and the end-of-line pair 0 0. The count must fit a byte, hence the limit
      // of 255.
      std::size_t run = 1;
      while (x + run < row.size() && run < 255 && row[x + run] == row[x]) ++run;
      Put8(out, static_cast<unsigned>(run));
      Put8(out, row[x]);
      x += run;
    }
    Put8(out, 0), Put8(out, 0);
  }
  Put8(out, 0), Put8(out, 1);
  return out;
}

}  // namespace

std::vector<VariantFile> BitmapDamaged() {
  std::vector<VariantFile> files;
  Bytes short24 = BitmapFile({7, 5, 24});
  // Rows are 24 bytes, 120 in all. The 90 that remain are three full rows and the first six pixels
  // of the fourth.
  short24.resize(short24.size() - 30);
  files.push_back({"bits24_short", short24});
  Bytes cut24 = BitmapFile({64, 64, 24});
  // This is 60 percent of the whole file with its headers: 7405 of 12342 bytes. The picture then
  // breaks off inside its 39th stored row.
  cut24.resize(cut24.size() * 6 / 10);
  files.push_back({"bits24_cut_to_60_percent", cut24});
  Bytes shortOs2 = BitmapFile({7, 5, 8, 0, 12});
  // A row is 8 bytes with its padding, so the last stored row is gone entirely and the row before
  // it loses its padding byte.
  shortOs2.resize(shortOs2.size() - 9);
  files.push_back({"bits8_os2_short", shortOs2});
  // The header claims run-length pixels at 24 bits, while the data are the plain rows of
  // BitmapRows.
  files.push_back({"rle8_at_24_bits", BitmapFile({6, 4, 24, 1})});
  return files;
}

std::vector<VariantTwin> BitmapTwins() {
  std::vector<VariantTwin> twins;
  const auto add = [&](std::string name, const BitmapSpec& recipe) {
    twins.push_back({std::move(name), BitmapFile(recipe), BitmapTwin(recipe)});
  };
  // A palette value past the palette's entries is opaque black.
  add("bits8_few_colors", {9, 3, 8, 0, 40, 100});
  for (std::uint32_t header : {52u, 56u, 108u, 124u}) add("bits8_v" + std::to_string(header), {6, 4, 8, 0, header, 17});
  // Bit fields of any masks, alpha only from an alpha mask, which the 52-byte
  // header has no room for.
  add("bits16_444_fields", {6, 4, 16, 3, 40, 0, {0x0F00, 0x00F0, 0x000F, 0}});
  add("bits32_rgb_fields", {6, 4, 32, 3, 40, 0, {0xFF, 0xFF00, 0xFF0000, 0}});
  add("bits32_ten_bit_fields", {6, 4, 32, 3, 40, 0, {0x3FF00000, 0x000FFC00, 0x3FF, 0}});
  add("bits32_fields_v52", {6, 4, 32, 3, 52, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
  add("bits24_os2_v2", {5, 3, 24, 0, 64});
  add("bits8_os2_v2", {5, 3, 8, 0, 64});
  {
    // A fourth byte of 0 in every pixel is no alpha.
    const BitmapSpec recipe{6, 4, 32};
    Bytes pixels = BitmapRows(recipe);
    // Rows of 32-bit pixels have no padding, so steps of four from byte 3 reach the alpha byte of
    // each pixel across the whole block.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
    std::vector<std::uint32_t> words;
    for (int y = 0; y < 4; ++y) {
      // BitmapWord still sees the untouched pattern and returns its alpha, which the OR replaces
      // with opaque.
      for (int x = 0; x < 6; ++x) words.push_back(BitmapWord(recipe, x, y) | 0xFF000000);
    }
    twins.push_back({"bits32_zero_alpha", BitmapFile(recipe, pixels), BitmapWordsTwin(6, 4, words)});
  }
  // Run-length pixels, and the indices the format defines for them, bottom row first.
  struct Coded {
    std::string name;
    BitmapSpec recipe;
    Bytes data;
    // Must hold width times height values in stored row order, because BitmapWordsTwin writes as
    // many pixels as it is given. Pixels that the codes skip are listed as index 0.
    std::vector<unsigned> indices;
  };
  // In rle8_delta, 5 pixels wide, one 4 is followed by a delta of 2 right and 1 up, so the two 6s
  // land in columns 3 and 4 of the second row; the literal 1 2 3 starts the third. In
  // rle4_literal_past_the_row the first row has room for 2 of the 3 literal pixels, and the bytes
  // of the literal that does not fit are still consumed, so the final run of 7s starts at the
  // right code.
  std::vector<Coded> coded = {
      {"rle8_end_of_line_then_end", {4, 2, 8, 1}, {4, 7, 0, 0, 4, 8, 0, 0, 0, 1}, {7, 7, 7, 7, 8, 8, 8, 8}},
      {"rle8_end_of_line_last", {4, 2, 8, 1}, {4, 7, 0, 0, 4, 8, 0, 0}, {7, 7, 7, 7, 8, 8, 8, 8}},
      {"rle8_last_pixel_last", {4, 2, 8, 1}, {4, 7, 0, 0, 4, 8}, {7, 7, 7, 7, 8, 8, 8, 8}},
      {"rle8_end_before_the_last_row", {4, 3, 8, 1}, {4, 5, 0, 1}, {5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"rle8_delta_past_the_top", {4, 2, 8, 1}, {2, 7, 0, 2, 1, 5, 3, 3, 0, 1}, {7, 7, 0, 0, 0, 0, 0, 0}},
      {"rle8_delta",
       {5, 3, 8, 1},
       {1, 4, 0, 2, 2, 1, 2, 6, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1},
       {4, 0, 0, 0, 0, 0, 0, 0, 6, 6, 1, 2, 3, 0, 0}},
      {"rle4_literal_past_the_row",
       {7, 4, 4, 2},
       {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 3, 1, 4, 0xAB, 0, 4, 0xCD, 0xEF, 0, 0, 9, 0x77, 0, 1},
       {1, 2, 1, 2, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 10, 11, 7, 7, 7, 7, 7, 7, 7}},
      {"rle8_literal_with_no_room", {4, 2, 8, 1}, {4, 7, 0, 3, 1, 2, 3, 0, 0, 0, 4, 8}, {7, 7, 7, 7, 8, 8, 8, 8}},
      {"rle4_run_past_the_row", {4, 3, 4, 2}, {10, 0x9A, 0, 0, 3, 0x11, 0, 1}, {9, 10, 9, 10, 1, 1, 1, 0, 0, 0, 0, 0}},
      {"rle4_end_of_line_last", {4, 2, 4, 2}, {4, 0x21, 0, 0, 4, 0x43, 0, 0}, {2, 1, 2, 1, 4, 3, 4, 3}},
  };
  {
    // A picture of runs, every row ended by an end-of-line code.
    Coded picture{"rle8_rows_ended", {16, 8, 8, 1}, {}, {}};
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < 8; ++y) {
      rows.emplace_back();
      for (int x = 0; x < 16; ++x) {
        // Dividing by 3 here and by 2 inside Pattern makes groups of six equal columns, so a row
        // of 16 has stretches of 6, 6 and 4.
        rows.back().push_back(static_cast<std::uint8_t>(Pattern(x / 3, y, 0)));
        picture.indices.push_back(rows.back().back());
      }
    }
    picture.data = RunLength8Rows(rows);
    coded.push_back(picture);
  }
  for (const Coded& c : coded) {
    std::vector<std::uint32_t> words;
    // The recipe's own palette turns indices into colours, including index 0 for skipped pixels,
    // which is entry 0 of the palette and not plain black.
    for (unsigned index : c.indices) words.push_back(BitmapIndexWord(c.recipe, index));
    twins.push_back({c.name, BitmapFile(c.recipe, c.data), BitmapWordsTwin(c.recipe.width, c.recipe.height, words)});
  }
  return twins;
}

namespace {

// ---------------------------------------------------------------- PCX

struct PcxSpec {
  int width = 7;
  int height = 4;
  // Bits of a pixel in one plane. One bit in four planes makes 16 colours, eight bits in three
  // planes make true colour.
  int bits = 8;
  int planes = 1;
  int bytesPerLine = 0;  // 0: the least that holds a row, made even
  bool runLength = true;
  bool palette = true;  // the 256-colour palette at the end
};

int PcxLineBytes(const PcxSpec& recipe) {
  // A given length is used unchanged, even an odd one. Otherwise 7 pixels of 8 bits take 8 bytes,
  // and 13 pixels of 1 bit take 2.
  if (recipe.bytesPerLine != 0) return recipe.bytesPerLine;
  const int least = (recipe.width * recipe.bits + 7) / 8;
  return least + least % 2;
}

// The value of pixel (x, y) in plane `plane`: 1-bit planes take bit 3 of the
// pattern, 4-bit pixels its low nibble.
unsigned PcxValue(const PcxSpec& recipe, int x, int y, int plane) {
  const unsigned v = Pattern(x, y, plane);
  return recipe.bits == 8 ? v : recipe.bits == 4 ? v & 0xF : (v >> 3) & 1;
}

Bytes PcxLine(const PcxSpec& recipe, int y) {
  const int perPlane = PcxLineBytes(recipe);
  // The planes of a row lie one after another, perPlane bytes apart. What a plane has beyond the
  // last pixel stays zero, and the bits are ORed in, so the line has to start out cleared.
  Bytes line(static_cast<std::size_t>(perPlane * recipe.planes), 0);
  for (int plane = 0; plane < recipe.planes; ++plane) {
    for (int x = 0; x < recipe.width; ++x) {
      const unsigned v = PcxValue(recipe, x, y, plane);
      const auto at = static_cast<std::size_t>(plane * perPlane);
      if (recipe.bits == 8) {
        line[at + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
      } else if (recipe.bits == 4) {
        line[at + static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(v << (x % 2 == 0 ? 4 : 0));
      } else if (v != 0) {
        line[at + static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return line;
}

// Runs of up to 63 within each line; a lone byte with both high bits set is
// written as a run of one.
Bytes PcxRunLength(const Bytes& line) {
  Bytes out;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    // The count shares its byte with the two high marker bits, which leaves six bits and so the
    // limit of 63. A lone 0x41 is written as it is; a lone 0xC8 becomes C1 C8, as it would
    // otherwise be read as a count.
    if (run > 1 || (line[i] & 0xC0) == 0xC0) Put8(out, 0xC0 | static_cast<unsigned>(run));
    Put8(out, line[i]);
    i += run;
  }
  return out;
}

Bytes PcxHeaderBytes(const PcxSpec& recipe) {
  Bytes out(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = recipe.runLength ? 1 : 0;
  out[3] = static_cast<std::uint8_t>(recipe.bits);
  // The window is stored by its last column and row, with the first ones left at 0, so a width of
  // 300 is written as 299, bytes 2B 01.
  out[8] = static_cast<std::uint8_t>((recipe.width - 1) & 0xFF);
  out[9] = static_cast<std::uint8_t>((recipe.width - 1) >> 8);
  out[10] = static_cast<std::uint8_t>((recipe.height - 1) & 0xFF);
  out[11] = static_cast<std::uint8_t>((recipe.height - 1) >> 8);
  // The 16 header colours, three bytes each: colour n is 15n + 3, 15n + 8, 15n + 13. PcxWord
  // computes them from the same terms.
  for (std::size_t i = 0; i < 48; ++i) out[16 + i] = static_cast<std::uint8_t>(i * 5 + 3);
  out[65] = static_cast<std::uint8_t>(recipe.planes);
  const int perPlane = PcxLineBytes(recipe);
  out[66] = static_cast<std::uint8_t>(perPlane & 0xFF);
  out[67] = static_cast<std::uint8_t>(perPlane >> 8);
  out[68] = 1;
  return out;
}

Bytes PcxFile(const PcxSpec& recipe, const std::function<Bytes(int)>& lineOf) {
  Bytes out = PcxHeaderBytes(recipe);
  for (int y = 0; y < recipe.height; ++y) {
    const Bytes line = lineOf(y);
    // Lines are packed one at a time, so a run from here never crosses into the next line. A file
    // that needs that is put together by hand from PcxHeaderBytes.
    Append(out, recipe.runLength ? PcxRunLength(line) : line);
  }
  if (recipe.bits == 8 && recipe.planes == 1) {
    if (recipe.palette) {
      Put8(out, 0x0C);
      for (unsigned i = 0; i < 256; ++i) Put8(out, i), Put8(out, 255 - i), Put8(out, i * 7);
    } else {
      // As many bytes as the marker and the palette would take, 1 + 768, but with no 0x0C at their
      // head. The file keeps its length and lacks the palette.
      out.insert(out.end(), 769, 0x01);
    }
  }
  return out;
}

Bytes PcxFile(const PcxSpec& recipe) {
  return PcxFile(recipe, [&recipe](int y) { return PcxLine(recipe, y); });
}

// The colour the format gives pixel (x, y) of a recipe's file: black and white
// for one plane of 1 bit, the header's colours for other pixels of fewer than 8
// bits, those PcxFile writes at the end for 8 bits.
std::uint32_t PcxWord(const PcxSpec& recipe, int x, int y) {
  const auto rgb = [](unsigned r, unsigned g, unsigned b) {
    return 0xFF000000 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
  };
  if (recipe.bits == 8 && recipe.planes == 3) return rgb(Pattern(x, y, 0), Pattern(x, y, 1), Pattern(x, y, 2));
  if (recipe.bits == 8) {
    const unsigned i = Pattern(x, y, 0);
    return rgb(i, 255 - i, i * 7);
  }
  unsigned index = 0;
  // Plane p supplies bit p of the index, so a pixel set in planes 0 and 2 has index 5. A single
  // plane of 4 bits is shifted by 0 and is the index already.
  for (int plane = 0; plane < recipe.planes; ++plane) index |= PcxValue(recipe, x, y, plane) << plane;
  // A single plane of 1 bit ignores the header colours, so this test must come before they are
  // used. Index 5 of the other kinds gives 78, 83, 88.
  if (recipe.bits == 1 && recipe.planes == 1) return index != 0 ? 0xFFFFFFFF : 0xFF000000;
  return rgb(index * 15 + 3, index * 15 + 8, index * 15 + 13);
}

// The picture of a recipe as a 32-bit BMP, top row first as PCX stores it:
// the library refuses PCX windows of one column or row.
Bytes PcxTwin(const PcxSpec& recipe, const std::function<std::uint32_t(int, int)>& word) {
  std::vector<std::uint32_t> words;
  for (int y = 0; y < recipe.height; ++y) {
    for (int x = 0; x < recipe.width; ++x) words.push_back(word(x, y));
  }
  return BitmapWordsTwin(recipe.width, -recipe.height, words);
}

}  // namespace

std::vector<VariantTwin> PcxTwins() {
  std::vector<VariantTwin> twins;
  const auto add = [&](std::string name, const PcxSpec& recipe) {
    twins.push_back(
        {std::move(name), PcxFile(recipe), PcxTwin(recipe, [&recipe](int x, int y) { return PcxWord(recipe, x, y); })});
  };
  // Lines stored one after another, every pixel of an odd-width row of four
  // planes, windows of one column or row, 2 and 3 planes of 1 bit, 4 bits.
  for (bool runLength : {true, false}) {
    const std::string r = runLength ? "" : "_stored";
    add("bits4_planes_odd" + r, {11, 4, 1, 4, 0, runLength});
    add("bits2_planes" + r, {8, 3, 1, 2, 0, runLength});
    add("bits3_planes" + r, {10, 3, 1, 3, 0, runLength});
    add("bits4_packed" + r, {9, 4, 4, 1, 0, runLength});
  }
  add("bits1_stored", {13, 5, 1, 1, 0, false});
  add("bits4_planes_stored", {12, 5, 1, 4, 0, false});
  add("bits8_stored", {9, 6, 8, 1, 0, false});
  add("bits8_odd_line_stored", {7, 5, 8, 1, 11, false});
  add("one_column", {1, 5, 8, 3});
  add("one_row", {5, 1, 8, 3});
  {
    // A run that an encoder let reach past a line's end goes on into the next.
    const PcxSpec recipe{20, 3, 8, 1, 20};
    // The two runs make 50 + 10 = 60 bytes, exactly three lines of 20, and the first ends after
    // column 9 of the last line.
    Bytes out = PcxHeaderBytes(recipe);
    Put8(out, 0xC0 | 50), Put8(out, 9);
    Put8(out, 0xC0 | 10), Put8(out, 200);
    Put8(out, 0x0C);
    for (unsigned i = 0; i < 256; ++i) Put8(out, i), Put8(out, 255 - i), Put8(out, i * 7);
    twins.push_back({"run_across_lines", out, PcxTwin(recipe, [](int x, int y) {
                       const unsigned i = y * 20 + x < 50 ? 9 : 200;
                       return 0xFF000000 | i << 16 | (255 - i) << 8 | ((i * 7) & 0xFF);
                     })});
  }
  return twins;
}

std::vector<VariantFile> PcxDamaged() {
  std::vector<VariantFile> files;
  // 8 bits without the palette at the end, as if the file had lost it.
  files.push_back({"bits8_no_palette", PcxFile({9, 6, 8, 1, 0, true, false})});
  files.push_back({"bits8_stored_no_palette", PcxFile({9, 6, 8, 1, 0, false, false})});
  {
    Bytes out = PcxFile({64, 64, 8, 1});
    // Takes off the marker and the 768 palette bytes, so the file ends with its last pixel data.
    out.resize(out.size() - 769);
    files.push_back({"bits8_without_its_last_769_bytes", out});
  }
  {
    // Runs of zero bytes, which leave the lines empty.
    const PcxSpec recipe{20, 3, 8, 1, 20};
    Bytes out = PcxHeaderBytes(recipe);
    // A count byte of 0xC0 says zero repeats, and the value after it is consumed without a pixel.
    // The three pairs therefore supply none of the 60 bytes the window needs.
    for (int y = 0; y < 3; ++y) Put8(out, 0xC0), Put8(out, static_cast<unsigned>(y * 60 + 7));
    Put8(out, 0x0C);
    for (unsigned i = 0; i < 256; ++i) Put8(out, i), Put8(out, i), Put8(out, 255 - i);
    files.push_back({"runs_of_nothing", out});
  }
  return files;
}

std::vector<VariantFile> PcxVariants() {
  std::vector<VariantFile> files;
  const auto add = [&](std::string name, const PcxSpec& recipe) {
    files.push_back({std::move(name), PcxFile(recipe)});
  };
  add("bits1", {13, 5, 1, 1});
  add("bits4_planes", {12, 5, 1, 4});
  add("bits8", {9, 6, 8, 1});
  add("bits24", {9, 5, 8, 3});
  add("bits24_odd_line", {7, 5, 8, 3, 9});
  add("bits8_odd_line", {7, 5, 8, 1, 11});
  add("bits24_stored", {9, 5, 8, 3, 0, false});
  add("bits24_odd_line_stored", {7, 5, 8, 3, 9, false});
  add("wide", {300, 2, 8, 3});
  add("refused_bits8_planes4", {8, 3, 8, 4});
  {
    Bytes out = PcxFile({9, 6, 8, 3});
    // Three planes of 8 bits carry no palette at the end, so the cut goes into the packed lines
    // themselves.
    out.resize(out.size() - 10);
    files.push_back({"refused_truncated", out});
  }
  {
    Bytes out = PcxFile({9, 6, 8, 3});
    out[1] = 6;
    files.push_back({"refused_version6", out});
  }
  return files;
}

namespace {

// ---------------------------------------------------------------- JPEG

struct JpegSpec {
  int width = 37;
  int height = 23;
  int components = 3;
  J_COLOR_SPACE input = JCS_RGB;
  J_COLOR_SPACE stored = JCS_YCbCr;
  // The sampling factors are set for the first component alone. With the others at 1, 2 and 2 mean
  // 4:2:0, 2 and 1 mean 4:2:2, and 1 and 1 mean full resolution.
  int h = 2;  // luma sampling
  int v = 2;
  bool progressive = false;
  int restartRows = 0;
  bool arithmetic = false;
  int quality = 85;
  bool black = false;  // every sample 0 rather than the pattern
};

Bytes EncodeJpeg(const JpegSpec& recipe) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The standard handler ends the process on a fatal error, so a recipe the library cannot encode
  // stops the test program instead of returning a broken file.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the memory itself and may move it as it grows.
  // Pointer and size are final after jpeg_finish_compress, and the memory is the caller's to free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(recipe.width);
  info.image_height = static_cast<JDIMENSION>(recipe.height);
  info.input_components = recipe.components;
  info.in_color_space = recipe.input;
  // The order of the next calls matters. The defaults depend on the input colour space, and
  // jpeg_set_colorspace sets the sampling factors anew, so the recipe's factors come after it. The
  // progressive script depends on the stored components and comes later still.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, recipe.stored);
  jpeg_set_quality(&info, recipe.quality, TRUE);
  info.comp_info[0].h_samp_factor = recipe.h;
  info.comp_info[0].v_samp_factor = recipe.v;
  if (recipe.progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = recipe.restartRows;
  info.arith_code = recipe.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  Bytes row(static_cast<std::size_t>(recipe.width * recipe.components));
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < recipe.width; ++x) {
      for (int c = 0; c < recipe.components; ++c) {
        // A ramp that runs across the width and is shifted by row and channel. At x = 10, y = 2,
        // channel 1 and width 37 it is 68 + 90 + 20 = 178.
        row[static_cast<std::size_t>(x * recipe.components + c)] =
            recipe.black ? 0 : static_cast<std::uint8_t>((x * 255 / recipe.width + c * 90 + y * 5 * (c + 1)) & 0xFF);
      }
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  // Copied after the finishing call, which flushes the last bytes and sets the size, and before
  // the library's buffer is freed.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace

std::vector<std::uint8_t> PatternJpeg(int width, int height, int quality) {
  JpegSpec recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.quality = quality;
  return EncodeJpeg(recipe);
}

std::vector<VariantFile> JpegVariants() {
  std::vector<VariantFile> files;
  const auto add = [&](std::string name, const JpegSpec& recipe) {
    files.push_back({std::move(name), EncodeJpeg(recipe)});
  };
  add("grey", {37, 23, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1});
  add("ycc444", {37, 23, 3, JCS_RGB, JCS_YCbCr, 1, 1});
  add("ycc422", {37, 23, 3, JCS_RGB, JCS_YCbCr, 2, 1});
  add("ycc420", {37, 23, 3, JCS_RGB, JCS_YCbCr, 2, 2});
  add("ycc440", {37, 23, 3, JCS_RGB, JCS_YCbCr, 1, 2});
  add("ycc411", {37, 23, 3, JCS_RGB, JCS_YCbCr, 4, 1});
  add("rgb", {37, 23, 3, JCS_RGB, JCS_RGB, 1, 1});
  add("cmyk", {29, 17, 4, JCS_CMYK, JCS_CMYK, 1, 1});
  add("ycck", {29, 17, 4, JCS_CMYK, JCS_YCCK, 2, 2});
  add("progressive420", {37, 23, 3, JCS_RGB, JCS_YCbCr, 2, 2, true});
  add("progressive_grey", {37, 23, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, true});
  add("restarts", {64, 48, 3, JCS_RGB, JCS_YCbCr, 2, 2, false, 1});
  add("restarts_progressive", {64, 48, 3, JCS_RGB, JCS_YCbCr, 2, 1, true, 1});
  add("arithmetic", {37, 23, 3, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, true});
  add("one_pixel", {1, 1, 3, JCS_RGB, JCS_YCbCr, 2, 2});
  add("two_channels", {21, 13, 2, JCS_UNKNOWN, JCS_UNKNOWN, 1, 1});
  add("wide", {300, 9, 3, JCS_RGB, JCS_YCbCr, 2, 2});
  {
    Bytes bytes = EncodeJpeg({64, 48, 3, JCS_RGB, JCS_YCbCr, 2, 2});
    bytes.resize(bytes.size() / 2);
    files.push_back({"truncated_scan", bytes});
  }
  {
    Bytes bytes = EncodeJpeg({64, 48, 3, JCS_RGB, JCS_YCbCr, 2, 2, true});
    bytes.resize(bytes.size() * 2 / 3);
    files.push_back({"truncated_progressive", bytes});
  }
  {
    // A reserved marker before the frame, which the library stops at and the
    // program's decoding has always stepped over.
    Bytes bytes = EncodeJpeg({16, 16, 3, JCS_RGB, JCS_YCbCr, 2, 2});
    // The length of 4 counts its own two bytes, so two bytes of payload follow. The segment goes
    // in at offset 2, directly after the start marker.
    const Bytes reserved = {0xFF, 0xF0, 0x00, 0x04, 0x12, 0x34};
    bytes.insert(bytes.begin() + 2, reserved.begin(), reserved.end());
    files.push_back({"reserved_marker", bytes});
  }
  {
    Bytes bytes = EncodeJpeg({16, 16, 3, JCS_RGB, JCS_YCbCr, 2, 2});
    // The start marker and the JFIF segment take 20 bytes, so the file breaks off inside the first
    // quantisation table, before any frame header.
    bytes.resize(40);
    files.push_back({"refused_headers_only", bytes});
  }
  {
    Bytes bytes = EncodeJpeg({16, 16, 3, JCS_RGB, JCS_YCbCr, 2, 2});
    // Corrupt the scan data in the middle: the library warns and goes on.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i)
      bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ 0x5A);
    files.push_back({"corrupt_scan", bytes});
  }
  return files;
}

namespace {

// Where each marker segment of a JPEG starts, with a scan's entropy-coded data
// counted into its SOS segment (up to the next marker other than a restart).
std::vector<std::size_t> JpegSegmentStarts(const Bytes& bytes) {
  std::vector<std::size_t> starts;
  std::size_t at = 2;
  // The end marker at the very end has just two bytes and fails this bound, so it is not listed,
  // and the last entry is then the last scan.
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    starts.push_back(at);
    const std::uint8_t code = bytes[at + 1];
    if (code == 0xD9) break;
    // A segment's length counts its own two bytes but not the marker, hence the 2 added. A length
    // of 0x0043 moves on by 69.
    at += 2 + (std::size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
    if (code != 0xDA) continue;
    // Inside scan data an FF followed by 00 is a stuffed data byte, and FF D0 to FF D7 are restart
    // markers; both belong to the scan. Any other FF pair ends it.
    while (at + 1 < bytes.size() &&
           !(bytes[at] == 0xFF && bytes[at + 1] != 0 && (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7))) {
      ++at;
    }
  }
  return starts;
}

}  // namespace

std::vector<std::uint8_t> ScanFloodJpeg(int side, int copies) {
  // Progressive, so that there are several scans, and all black, so that they stay small and many
  // copies fit into a modest file.
  Bytes bytes = EncodeJpeg({side, side, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, true, 0, false, 75, true});
  const std::vector<std::size_t> starts = JpegSegmentStarts(bytes);
  // The smallest scan, with the Huffman table segment just before it.
  std::size_t from = 0, to = 0;
  // Looks at scans that have a listed successor, since that is where their end is read from; the
  // last one is left out for that reason.
  for (std::size_t i = 1; i + 1 < starts.size(); ++i) {
    if (bytes[starts[i] + 1] != 0xDA) continue;
    // A table segment directly in front belongs to the scan: a copy must bring it along, because
    // later scans may have replaced the table it was coded with.
    const std::size_t begin = bytes[starts[i - 1] + 1] == 0xC4 ? starts[i - 1] : starts[i];
    if (to == 0 || starts[i + 1] - begin < to - from) from = begin, to = starts[i + 1];
  }
  const Bytes scan(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
  // Takes off the end marker so that the copies continue the series of scans, and puts it back
  // after the last one.
  Bytes flood(bytes.begin(), bytes.end() - 2);
  for (int i = 0; i < copies; ++i) flood.insert(flood.end(), scan.begin(), scan.end());
  flood.insert(flood.end(), {0xFF, 0xD9});
  return flood;
}

std::vector<std::uint8_t> ClaimingJpeg(std::uint16_t width, std::uint16_t height) {
  Bytes bytes = PatternJpeg(16, 16);
  // Walks the segments instead of searching for the marker bytes, so equal bytes inside a table
  // cannot be mistaken for the frame header. The pixel data stay those of a 16 x 16 picture.
  for (std::size_t at : JpegSegmentStarts(bytes)) {
    if (bytes[at + 1] != 0xC0) continue;
    // After marker, length and precision come height and then width, high byte first. A height of
    // 300 is stored as 01 2C.
    bytes[at + 5] = static_cast<std::uint8_t>(height >> 8), bytes[at + 6] = static_cast<std::uint8_t>(height);
    bytes[at + 7] = static_cast<std::uint8_t>(width >> 8), bytes[at + 8] = static_cast<std::uint8_t>(width);
  }
  return bytes;
}

// libjpeg writes no more than four channels: the frame header of a two-channel
// file is given three more, which its scans leave out.
std::vector<std::uint8_t> FiveChannelJpeg() {
  Bytes bytes = EncodeJpeg({21, 13, 2, JCS_UNKNOWN, JCS_UNKNOWN, 1, 1});
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] != 0xFF || bytes[i + 1] != 0xC0) continue;
    // Three channels of three bytes each add 9 to the length, which grows from 14 to 23 and still
    // fits its low byte.
    bytes[i + 3] = static_cast<std::uint8_t>(bytes[i + 3] + 9);  // the segment's length
    bytes[i + 9] = 5;                                            // channels
    const Bytes more = {3, 0x11, 0, 4, 0x11, 0, 5, 0x11, 0};
    // The two original channel entries fill bytes 10 to 15 of the segment, so the new ones go in
    // at 16. Their ids 3, 4 and 5 differ from the 0 and 1 that libjpeg gives channels of an
    // unknown colour space.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(i + 16), more.begin(), more.end());
    break;
  }
  return bytes;
}

std::vector<std::uint8_t> ExifCountJpeg() {
  Bytes base = PatternJpeg(16, 16);
  Bytes payload = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', '*', 0};
  Put32(payload, 8);
  // The directory claims 65535 entries of 12 bytes each, and just 6 bytes follow. The 8 written
  // before it is the directory's offset, counted from the II byte-order mark and not from the
  // start of the payload.
  Put16(payload, 0xFFFF);
  payload.insert(payload.end(), 6, 0);
  // The segment length includes its own two bytes: a payload of 22 gives 24, written high byte
  // first as JPEG does, though the data inside are little-endian.
  Bytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                   static_cast<std::uint8_t>((payload.size() + 2) & 0xFF)};
  Append(segment, payload);
  base.insert(base.begin() + 2, segment.begin(), segment.end());
  return base;
}

namespace {

// ---------------------------------------------------------------- Mixed set

// Indices with long runs in some squares and a pattern that changes every
// pixel in the others, so that run-length files have repeats and literals.
unsigned RunsAndLiterals(int x, int y) {
  // The squares are 8 wide and 4 high, and along a row one in three takes the changing pattern. At
  // y = 0, columns 0 to 7 step by 13 while columns 8 to 15 are all 37.
  if ((x / 8 + y / 4) % 3 == 0) return static_cast<unsigned>(x * 13 + y * 7 + x * y) & 0xFF;
  return static_cast<unsigned>((x / 8) * 37 + y * 11) & 0xFF;
}

// Bottom row first, as a run-length BMP holds its rows: repeats as encoded runs,
// three or more differing pixels as an absolute run padded to a 16-bit word,
// the end of each line and the end of the bitmap.
Bytes BitmapRunLength(int width, int height, int bits) {
  const unsigned mask = bits == 4 ? 0xF : 0xFF;
  // An encoded run of 4-bit pixels alternates the two halves of its byte.
  const auto both = [bits](unsigned v) { return bits == 4 ? v << 4 | v : v; };
  Bytes out;
  for (int y = 0; y < height; ++y) {
    std::vector<unsigned> row;
    for (int x = 0; x < width; ++x) row.push_back(RunsAndLiterals(x, height - 1 - y) & mask);
    std::size_t i = 0;
    while (i < row.size()) {
      std::size_t run = 1;
      while (i + run < row.size() && run < 255 && row[i + run] == row[i]) ++run;
      // Literals are gathered when the pixel has no equal neighbour after it, and gathering stops
      // before the next pair of equal pixels, which makes a better run.
      std::size_t literal = 1;
      while (run == 1 && i + literal < row.size() && literal < 255 &&
             (i + literal + 1 >= row.size() || row[i + literal] != row[i + literal + 1])) {
        ++literal;
      }
      // After a zero byte, 0, 1 and 2 are the codes for end of line, end of bitmap and delta, so
      // an absolute run cannot be shorter than 3. One or two lone pixels are written as runs of 1.
      if (run == 1 && literal >= 3) {
        Put8(out, 0), Put8(out, static_cast<unsigned>(literal));
        Bytes data;
        for (std::size_t k = 0; k < literal; ++k) {
          if (bits == 8) {
            Put8(data, row[i + k]);
          } else if (k % 2 == 0) {
            Put8(data, row[i + k] << 4);
          } else {
            data.back() = static_cast<std::uint8_t>(data.back() | row[i + k]);
          }
        }
        // Padding is measured on the packed bytes, not the pixels: 1 2 3 4 5 at 4 bits is written
        // as 00 05 12 34 50 00.
        if (data.size() % 2 != 0) Put8(data, 0);
        Append(out, data);
        i += literal;
      } else {
        Put8(out, static_cast<unsigned>(run)), Put8(out, both(row[i]));
        i += run;
      }
    }
    // The last row is closed by the end-of-bitmap code in place of an end of line.
    Put8(out, 0), Put8(out, y + 1 == height ? 1 : 0);
  }
  return out;
}

// The colour numbers are PNG's own: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
// A recipe of colour 3 also needs its palette, which PalettePng adds.
PngRecipe PngOf(std::uint32_t width, std::uint32_t height, int color, int depth, bool interlaced = false) {
  PngRecipe recipe;
  recipe.width = width, recipe.height = height, recipe.color = color, recipe.depth = depth;
  recipe.interlaced = interlaced;
  return recipe;
}

VariantFile Png(std::string name, const PngRecipe& recipe, std::uint32_t seed) {
  return {std::move(name) + ".png", WritePng(recipe, PngSampleRows(recipe, seed))};
}

// A palette of 2^depth colours and, when asked, an alpha for each of its first
// entries, from opaque down to clear.
PngRecipe PalettePng(std::uint32_t width, std::uint32_t height, int depth, std::size_t alphas = 0) {
  PngRecipe recipe = PngOf(width, height, 3, depth);
  recipe.palette = ColorTable(std::size_t{1} << depth, static_cast<std::size_t>(depth) * 17);
  // Three alphas come out as 255, 170 and 85: even steps that stop one short of 0.
  for (std::size_t i = 0; i < alphas; ++i)
    recipe.transparency.push_back(static_cast<std::uint8_t>(255 - i * 255 / alphas));
  return recipe;
}

void AddPngFiles(std::vector<VariantFile>& files) {
  for (const auto& [depth, width] :
       {std::pair{1, 32u}, std::pair{2, 64u}, std::pair{4, 256u}, std::pair{8, 128u}, std::pair{16, 32u}}) {
    files.push_back(
        Png("png_grey" + std::to_string(depth), PngOf(width, 32, 0, depth), 10 + static_cast<unsigned>(depth)));
  }
  for (const auto& [depth, width] : {std::pair{1, 128u}, std::pair{2, 64u}, std::pair{4, 32u}, std::pair{8, 16u}}) {
    files.push_back(Png("png_palette" + std::to_string(depth), PalettePng(width, 64, depth), 20));
  }
  files.push_back(Png("png_palette8_trns", PalettePng(64, 64, 8, 200), 21));
  {
    PngRecipe recipe = PngOf(32, 32, 0, 8);
    // For grey and RGB pictures this names one transparent colour, two bytes to a channel with the
    // high byte first, even at 8 bits. The palette recipes list an alpha per entry instead.
    recipe.transparency = {0, 0x60};
    files.push_back(Png("png_grey8_trns", recipe, 23));
    recipe = PngOf(64, 32, 2, 8);
    recipe.transparency = {0, 0x20, 0, 0x40, 0, 0x60};
    files.push_back(Png("png_rgb8_trns", recipe, 25));
    recipe = PngOf(32, 32, 2, 16);
    recipe.transparency = {0x20, 0x21, 0x40, 0x41, 0x60, 0x61};
    files.push_back(Png("png_rgb16_trns", recipe, 26));
  }
  files.push_back(Png("png_grey_alpha8", PngOf(64, 64, 4, 8), 27));
  files.push_back(Png("png_grey_alpha16", PngOf(32, 16, 4, 16), 28));
  files.push_back(Png("png_rgb8", PngOf(256, 256, 2, 8), 29));
  files.push_back(Png("png_rgb16", PngOf(64, 128, 2, 16), 30));
  files.push_back(Png("png_rgba8", PngOf(128, 128, 6, 8), 31));
  files.push_back(Png("png_rgba16", PngOf(32, 64, 6, 16), 32));
  files.push_back(Png("png_rgba8_interlaced", PngOf(64, 64, 6, 8, true), 33));
  files.push_back(Png("png_rgb16_interlaced", PngOf(16, 32, 2, 16, true), 34));
  files.push_back(Png("png_grey1_interlaced", PngOf(16, 16, 0, 1, true), 35));
  {
    PngRecipe recipe = PalettePng(32, 32, 2, 3);
    recipe.interlaced = true;
    files.push_back(Png("png_palette2_interlaced", recipe, 36));
  }
}

void AddJpegFiles(std::vector<VariantFile>& files) {
  const auto add = [&](std::string name, const JpegSpec& recipe) {
    files.push_back({std::move(name) + ".jpg", EncodeJpeg(recipe)});
  };
  add("jpeg_grey", {64, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1});
  add("jpeg_ycc444", {128, 64, 3, JCS_RGB, JCS_YCbCr, 1, 1});
  add("jpeg_ycc422", {64, 32, 3, JCS_RGB, JCS_YCbCr, 2, 1});
  add("jpeg_ycc420", {256, 128, 3, JCS_RGB, JCS_YCbCr, 2, 2});
  add("jpeg_rgb", {16, 16, 3, JCS_RGB, JCS_RGB, 1, 1});
  add("jpeg_progressive", {64, 64, 3, JCS_RGB, JCS_YCbCr, 2, 2, true});
  add("jpeg_progressive_grey", {32, 32, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, true});
  add("jpeg_restarts", {128, 128, 3, JCS_RGB, JCS_YCbCr, 2, 2, false, 1});
  add("jpeg_restarts_progressive", {64, 64, 3, JCS_RGB, JCS_YCbCr, 2, 1, true, 1});
  add("jpeg_cmyk", {32, 32, 4, JCS_CMYK, JCS_CMYK, 1, 1});
  add("jpeg_ycck", {64, 16, 4, JCS_CMYK, JCS_YCCK, 2, 2});
  // Added without the helper, which would append .jpg to the name.
  files.push_back({"jpeg_quality50.jpeg", EncodeJpeg({32, 64, 3, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, false, 50})});
}

void AddBitmapFiles(std::vector<VariantFile>& files) {
  const auto add = [&](std::string name, const BitmapSpec& recipe) {
    files.push_back({std::move(name) + ".bmp", BitmapFile(recipe)});
  };
  add("bmp1", {64, 32, 1});
  add("bmp4", {32, 32, 4});
  add("bmp8", {128, 64, 8});
  add("bmp16", {16, 32, 16});
  add("bmp24", {256, 128, 24});
  add("bmp32", {64, 64, 32});
  add("bmp8_top_down", {32, -64, 8});
  add("bmp24_top_down", {64, -16, 24});
  add("bmp1_os2", {32, 16, 1, 0, 12});
  add("bmp8_os2", {64, 64, 8, 0, 12});
  add("bmp4_few_colors", {32, 16, 4, 0, 40, 9});
  add("bmp16_565", {64, 32, 16, 3, 40, 0, {0xF800, 0x07E0, 0x001F, 0}});
  add("bmp32_fields", {32, 64, 32, 3, 40, 0, {0xFF, 0xFF00, 0xFF0000, 0}});
  add("bmp32_alpha_v4", {64, 64, 32, 3, 108, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
  add("bmp32_alpha_v5", {128, -64, 32, 3, 124, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
  add("bmp16_565_v5", {32, 16, 16, 3, 124, 0, {0xF800, 0x07E0, 0x001F, 0}});
  add("bmp24_v4", {16, 16, 24, 0, 108});
  files.push_back({"bmp_rle8.bmp", BitmapFile({64, 64, 8, 1}, BitmapRunLength(64, 64, 8))});
  // The palette has 200 entries, but the indices go up to 255. Columns 40 to 47 of row 2, for
  // example, hold 5 * 37 + 22 = 207, which is past its end.
  files.push_back({"bmp_rle8_wide.bmp", BitmapFile({256, 32, 8, 1, 40, 200}, BitmapRunLength(256, 32, 8))});
  files.push_back({"bmp_rle4.bmp", BitmapFile({32, 64, 4, 2}, BitmapRunLength(32, 64, 4))});
}

void AddTargaFiles(std::vector<VariantFile>& files) {
  const auto add = [&](const TargaSpec& recipe) { files.push_back({recipe.name + ".tga", TargaFile(recipe)}); };
  for (int origin : {0x00, 0x10, 0x20, 0x30}) {
    const std::string o = std::to_string(origin >> 4);
    // The origin also picks the size, so the four files are 32, 64, 128 and 256 wide; the
    // run-length ones next to them are 16 to 128 high.
    add({"tga24_origin" + o, 2, 24, 32 << (origin >> 4), 32, origin});
    add({"tga32_rle_origin" + o, 10, 32, 64, 16 << (origin >> 4), origin | 8});
  }
  add({"tga16", 2, 16, 64, 64});
  add({"tga16_rle", 10, 16, 32, 16, 0x20});
  add({"tga15_footer", 2, 15, 16, 32, 0, 0, 0, 0, 0, 0, true});
  add({"tga32", 2, 32, 128, 128, 8});
  add({"tga24_rle", 10, 24, 256, 64});
  add({"tga_mapped24", 1, 8, 64, 32, 0, 1, 0, 256, 24});
  add({"tga_mapped24_rle", 9, 8, 32, 32, 0x20, 1, 0, 256, 24});
  add({"tga_mapped32_rle", 9, 8, 64, 64, 0x20, 1, 0, 256, 32});
  add({"tga_mapped16", 1, 8, 16, 16, 0, 1, 0, 256, 16});
  add({"tga_grey", 3, 8, 64, 128, 0});
  add({"tga_grey_rle", 11, 8, 32, 16, 0x30});
}

void AddGifFiles(std::vector<VariantFile>& files) {
  const auto add = [&](std::string name, const GifRecipe& recipe) {
    files.push_back({std::move(name) + ".gif", MakeGif(recipe)});
  };
  const auto recipe = [](unsigned width, unsigned height, std::size_t globalEntries) {
    GifRecipe made;
    made.width = width, made.height = height, made.globalEntries = globalEntries;
    return made;
  };
  add("gif", recipe(64, 64, 256));
  GifRecipe r = recipe(128, 128, 256);
  r.interlaced = true;
  add("gif_interlaced", r);
  // Starting again from a fresh recipe clears what the last one set, here the interlacing. Zero
  // global entries leave the picture with its local colours alone.
  r = recipe(32, 32, 0);
  r.localEntries = 16;
  add("gif_local", r);
  r = recipe(64, 32, 64);
  r.localEntries = 32;
  add("gif_local_over_global", r);
  r = recipe(64, 32, 16);
  r.transparent = 3;
  add("gif_transparent", r);
  r = recipe(32, 64, 128);
  r.transparent = 0, r.interlaced = true;
  add("gif_transparent_interlaced", r);
  r = recipe(64, 64, 32);
  // The picture ends at column 74 and row 77, inside the 100 x 90 screen, so the screen and not
  // the picture has sides that are no powers of two.
  r.screenWidth = 100, r.screenHeight = 90, r.left = 10, r.top = 13;
  add("gif_small_on_screen", r);
  r = recipe(16, 16, 2);
  add("gif_two_colors", r);
  r = recipe(256, 256, 256);
  r.clearEvery = 300, r.blockSize = 100, r.secondImage = true;
  add("gif_two_images", r);
}

void AddPcxFiles(std::vector<VariantFile>& files) {
  const auto add = [&](std::string name, const PcxSpec& recipe) {
    files.push_back({std::move(name) + ".pcx", PcxFile(recipe)});
  };
  add("pcx1", {32, 32, 1, 1});
  add("pcx4_planes", {64, 64, 1, 4});
  add("pcx8", {128, 128, 8, 1});
  add("pcx24", {256, 64, 8, 3});
  add("pcx8_stored", {32, 32, 8, 1, 0, false});
  add("pcx24_stored", {16, 16, 8, 3, 0, false});
}

// Frames of one animation, each naming the next.
void AddFrames(std::vector<VariantFile>& files) {
  // The three frames have equal sides but three different formats, so the animation can be
  // followed only by going from one file type to another.
  files.push_back({"+0flow.bmp", BitmapFile({32, 32, 24})});
  files.push_back({"+1flow.tga", TargaFile({"", 10, 24, 32, 32})});
  files.push_back(Png("+2flow", PngOf(32, 32, 6, 8), 40));
}

// Sides that are not powers of two or too short, and damaged files.
void AddRefusedFiles(std::vector<VariantFile>& files) {
  files.push_back(Png("refused_48x32", PngOf(48, 32, 2, 8), 50));
  files.push_back({"refused_64x40.tga", TargaFile({"", 2, 24, 64, 40})});
  files.push_back({"refused_8x16.bmp", BitmapFile({8, 16, 24})});
  {
    // The rows are made from a recipe equal to the one being written, as their length depends on
    // its sides, colour type and depth.
    Bytes bytes = WritePng(PngOf(64, 64, 2, 8), PngSampleRows(PngOf(64, 64, 2, 8), 51));
    bytes.resize(bytes.size() / 2);
    files.push_back({"refused_cut.png", bytes});
  }
  {
    Bytes bytes = EncodeJpeg({32, 32, 3, JCS_RGB, JCS_YCbCr, 2, 2});
    bytes.resize(60);
    files.push_back({"refused_headers_only.jpg", bytes});
  }
  {
    Bytes bytes = MakeGif(GifRecipe{0, 0, 16, 0, 32, 32});
    bytes.resize(30);
    files.push_back({"refused_cut.gif", bytes});
  }
  {
    Bytes bytes = PcxFile({32, 32, 8, 3});
    bytes[1] = 6;
    files.push_back({"refused_version6.pcx", bytes});
  }
  files.push_back({"refused_no_palette.pcx", PcxFile({64, 32, 8, 1, 0, true, false})});
}

}  // namespace

std::vector<VariantFile> MixedSet() {
  // The helpers append to one list, so their order is the order of the result. Up to AddFrames the
  // pictures have sides that are powers of two from 16 up; a new file that breaks this belongs in
  // AddRefusedFiles.
  std::vector<VariantFile> files;
  AddPngFiles(files);
  AddJpegFiles(files);
  AddBitmapFiles(files);
  AddTargaFiles(files);
  AddGifFiles(files);
  AddPcxFiles(files);
  AddFrames(files);
  AddRefusedFiles(files);
  return files;
}

// Returns the 18 header bytes alone, with no id, origin coordinates of 0 and a descriptor of 0.
// The 16-bit numbers go low byte first, and the caller appends whatever map and pixels the header
// promises.
std::vector<std::uint8_t> TargaHeader(std::uint8_t colorMapType, std::uint8_t type, std::uint16_t firstEntry,
                                      std::uint16_t mapLength, std::uint8_t entryBits, std::uint16_t width,
                                      std::uint16_t height, std::uint8_t pixelBits) {
  return {0,
          colorMapType,
          type,
          static_cast<std::uint8_t>(firstEntry),
          static_cast<std::uint8_t>(firstEntry >> 8),
          static_cast<std::uint8_t>(mapLength),
          static_cast<std::uint8_t>(mapLength >> 8),
          entryBits,
          0,
          0,
          0,
          0,
          static_cast<std::uint8_t>(width),
          static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height),
          static_cast<std::uint8_t>(height >> 8),
          pixelBits,
          0};
}

}  // namespace morvex::testing
