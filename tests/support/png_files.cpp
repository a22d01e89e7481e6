/*
 * Makes PNG files from recipes with libpng, and takes PNG files apart into chunks and joins them
 * again. PngSampleRows gives the packed rows that WritePng expects for the same recipe; both take
 * the row length from RowBytes, so they agree on the layout. libpng's output is gathered in a
 * vector through a write callback. For a grey or RGB key, WritePng passes its own output through
 * SplitPng and JoinPng to add the tRNS chunk.
 */
#include "support/png_files.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <random>

namespace morvex::testing {
namespace {

// The io pointer is the vector that WritePng hands to png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Does nothing, but has to be given: without a flush function libpng uses its default, which takes
// the io pointer for a FILE*.
void Flush(png_structp) {}

void IgnoreWarning(png_structp, png_const_charp) {}

int Channels(int color) {
  switch (color) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// Rounds up to whole bytes: 10 grey pixels of depth 1 take (10 + 7) / 8 = 2 bytes, 3 RGB pixels of
// depth 8 take 9.
std::size_t RowBytes(const PngRecipe& recipe) {
  return (std::size_t{recipe.width} * static_cast<std::size_t>(Channels(recipe.color) * recipe.depth) + 7) / 8;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  // Widened before the shift, so that a top byte of 128 or more does not reach the sign bit of an
  // int.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// The same recipe and seed give the same rows.
std::vector<std::uint8_t> PngSampleRows(const PngRecipe& recipe, std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::size_t rowBytes = RowBytes(recipe);
  std::vector<std::uint8_t> rows(rowBytes * recipe.height);
  // Runs of equal bytes as well as noise, so that every filter pays somewhere.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Of every 48 bytes the first 16 are equal and the other 32 are noise: bytes 0 to 15 hold 0,
    // bytes 48 to 63 hold 1.
    rows[i] = (i / 16) % 3 == 0 ? static_cast<std::uint8_t>(i / 48) : static_cast<std::uint8_t>(random());
  }
  const bool keyed = (recipe.color == 0 || recipe.color == 2) && !recipe.transparency.empty();
  const std::size_t pixelBytes = static_cast<std::size_t>(Channels(recipe.color) * recipe.depth / 8);
  // Below depth 8 pixelBytes can be 0, and the loop would then never end.
  if (keyed && recipe.depth >= 8) {
    // Every seventh pixel takes the key's value, in the row's byte order.
    for (std::size_t p = 0; p * pixelBytes < rows.size(); p += 7) {
      for (std::size_t b = 0; b < pixelBytes; ++b) {
        // The key has two bytes per sample. At depth 8 only the low ones count: an RGB pixel takes
        // key bytes 1, 3 and 5. At depth 16 all six are copied.
        const std::size_t k = recipe.depth == 16 ? b : 2 * b + 1;
        rows[p * pixelBytes + b] = recipe.transparency[k];
      }
    }
  }
  return rows;
}

// `rows` must hold height times RowBytes bytes, also for an interlaced recipe, as png_write_image
// makes the passes itself.
std::vector<std::uint8_t> WritePng(const PngRecipe& recipe, const std::vector<std::uint8_t>& rows) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  // Declared before the jump point, which an error returns to past their scopes.
  std::vector<png_bytep> pointers;
  std::vector<png_color> palette;
  // A libpng error comes back here with a non-zero value; whatever is already in `out` is dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, Flush);
  // Turns benign errors into warnings, which IgnoreWarning swallows, so the file still gets
  // written.
  png_set_benign_errors(png, 1);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.depth, recipe.color,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_set_compression_level(png, recipe.compression);
  png_set_compression_window_bits(png, recipe.windowBits);
  png_set_compression_buffer_size(png, recipe.chunkSize);
  // An incomplete last triple is left out: 7 bytes give 2 colours.
  for (std::size_t i = 0; i + 2 < recipe.palette.size(); i += 3) {
    palette.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // A key is spliced in afterwards: the library will not write one past the depth.
  if (recipe.color == 3 && !recipe.transparency.empty()) {
    png_set_tRNS(png, info, recipe.transparency.data(), static_cast<int>(recipe.transparency.size()), nullptr);
  }
  if (recipe.gamma != 0) png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(recipe.gamma));
  // Writes the chunks that go before the image data, so palette, transparency and gamma must be
  // set by now.
  png_write_info(png, info);
  const std::size_t rowBytes = RowBytes(recipe);
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    pointers.push_back(const_cast<png_bytep>(rows.data() + y * rowBytes));
  }
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (recipe.color == 3 || recipe.transparency.empty()) return out;
  std::vector<PngChunk> chunks = SplitPng(out);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].type == "IDAT") {
      chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(i), PngChunk{"tRNS", recipe.transparency, 0});
      // The tRNS chunk has to come before the first IDAT. Without leaving the loop, the same IDAT,
      // now one place further on, would be met again and again. The CRC of 0 is replaced in
      // JoinPng.
      break;
    }
  }
  return JoinPng(chunks);
}

// Skips the 8 signature bytes without checking them. A chunk that is cut short ends the walk, and
// the whole ones before it are returned.
std::vector<PngChunk> SplitPng(const std::vector<std::uint8_t>& file) {
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = BigEndian32(&file[at]);
    // The 12 bytes are length, type and CRC. Subtracting from the size, which the loop condition
    // keeps from wrapping, avoids a sum with an untested length.
    if (length > file.size() - at - 12) break;
    PngChunk chunk;
    chunk.type.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    chunk.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    chunk.crc = BigEndian32(&file[at + 8 + length]);
    chunks.push_back(chunk);
    at += 12 + length;
  }
  return chunks;
}

// Covers type and data but not the length field; the type must have four characters.
std::uint32_t PngCrc(const PngChunk& chunk) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
  // zlib takes a null buffer as a request for the initial value.
  if (!chunk.data.empty()) crc = crc32(crc, chunk.data.data(), static_cast<uInt>(chunk.data.size()));
  return static_cast<std::uint32_t>(crc);
}

// The length field comes from the data as it is now, even when `keepCrcs` writes the stored CRC,
// so an edited chunk can carry a CRC that does not match.
std::vector<std::uint8_t> JoinPng(const std::vector<PngChunk>& chunks, bool keepCrcs) {
  std::vector<std::uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
  for (const PngChunk& chunk : chunks) {
    PutBigEndian32(out, static_cast<std::uint32_t>(chunk.data.size()));
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    PutBigEndian32(out, keepCrcs ? chunk.crc : PngCrc(chunk));
  }
  return out;
}

}  // namespace morvex::testing
