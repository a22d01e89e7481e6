// Our decoders next to today's loader through the image library, on the same
// files: the loader's time over the decoder's, the target at least 2.
#include <FreeImage.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "child_run.h"
#include "measure.h"
#include "opaque_sink.h"
#include "platform/native_file_system.h"
#include "sections.h"
#include "image/gif_decoder.h"
#include "image/jpeg_decoder.h"
#include "image/pixel_image.h"
#include "image/png_decoder.h"
#include "image/png_unfilter.h"
#include "image/targa_decoder.h"
#include "support/image_library_oracle.h"

namespace morvex::bench {
namespace {

// A ratio of 2 means that the decoder needs at most half of the library's time.
constexpr double kTarget = 2.0;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Converts a saved 24-bit PNG into another variant through the image library.
bool Resave(const std::string& from, const std::string& to, FREE_IMAGE_FORMAT format, int bits, int flags) {
  // The source is loaded as a PNG whatever `format` says; that only chooses how the result is
  // saved.
  FIBITMAP* loaded = FreeImage_Load(FIF_PNG, from.c_str(), 0);
  if (loaded == nullptr) return false;
  // 32 adds an alpha channel and 8 reduces the picture to a palette, which is what a GIF needs.
  // Other values of `bits` keep the loaded depth.
  FIBITMAP* converted = bits == 32  ? FreeImage_ConvertTo32Bits(loaded)
                        : bits == 8 ? FreeImage_ColorQuantize(loaded, FIQ_WUQUANT)
                                    : FreeImage_Clone(loaded);
  // Each of the three conversions returns a bitmap of its own, the clone too, so the source can be
  // freed before the result is tested and no path leaks it.
  FreeImage_Unload(loaded);
  if (converted == nullptr) return false;
  const bool saved = FreeImage_Save(format, converted, to.c_str(), flags) != FALSE;
  FreeImage_Unload(converted);
  return saved;
}

using Decoder = DecodeResult (*)(std::span<const std::uint8_t>, PixelImage&);

// The file's bytes read as the loader reads them.
std::vector<std::uint8_t> ReadThrough(FileSystem& files, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<File> file;
  // A read that fails midway clears what had arrived, so callers get the complete file or nothing.
  if (files.OpenRead(path, file) != OpenStatus::kOpened || !ReadWholeFile(*file, bytes)) bytes.clear();
  return bytes;
}

// Both read the file and end with 32-bit pixels.
void DecoderRow(const std::string& what, const std::string& path, Decoder decoder, int runs) {
  NativeFileSystem files;
  PixelImage image;
  // The second callable is the reference and the third the measured one. Both read the file
  // themselves, so the cost of reading is in both times and pulls the ratio towards 1.
  const Pair pair = MedianPair(
      runs, [] {},
      [&] {
        const std::vector<std::uint8_t> bytes = ReadThrough(files, path);
        static_cast<void>(testing::LoadWithImageLibrary(bytes, image));
      },
      [&] {
        const std::vector<std::uint8_t> bytes = ReadThrough(files, path);
        PixelImage decoded;
        if (decoder(bytes, decoded) == DecodeResult::kDecoded) Consume(decoded.pixels[0]);
      });
  // The reference goes on top, so larger is better: 6 ms for the library and 2 ms for the decoder
  // give 3, which meets the target.
  const double ratio = pair.reference / pair.measured;
  PrintRow(what, {Time(pair.measured), Time(pair.reference), Ratio(ratio), ">= 2", Verdict(ratio >= kTarget)});
}

// The stream of a PNG's IDAT chunks, joined.
std::vector<std::uint8_t> ImageData(const std::vector<std::uint8_t>& png) {
  std::vector<std::uint8_t> data;
  // Starts after the 8-byte signature. A chunk has 12 bytes around its data, four each for length,
  // type and checksum, so the condition also keeps the reads of length and type inside the file.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // The bytes are widened before the shift, as a high byte shifted by 24 could overflow an int.
    const std::size_t length =
        std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
    // The loop condition keeps this subtraction from going below zero, and comparing this way
    // avoids a sum that a huge length could wrap. A chunk reaching past the end stops the walk,
    // and the data joined so far is returned.
    if (length > png.size() - at - 12) break;
    if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   "IDAT")) {
      // An encoder may split the stream over several chunks at any byte, so the pieces are joined
      // before inflating. Chunk checksums are not compared.
      data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  return data;
}

// The inflation alone, the part the library choice decides: libdeflate over
// the whole stream against zlib one row at a time, as the decoder uses each.
void InflateRow(const std::string& path, std::size_t rowLength, std::size_t rows) {
  const std::vector<std::uint8_t> stream = ImageData(ReadAll(path));
  // `rowLength` includes the filter byte: 256 rows of 769 bytes make 196,864.
  std::vector<std::uint8_t> out(rowLength * rows);
  // Allocated once for all rounds, outside the callables, whereas the zlib state is set up and
  // ended within each round.
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  const Pair pair = MedianPair(
      41, [] {},
      [&] {
        z_stream z{};
        // Window bits of 0 make zlib take the window size from the stream's own header.
        inflateInit2(&z, 0);
        z.next_in = const_cast<Bytef*>(stream.data());
        z.avail_in = static_cast<uInt>(stream.size());
        for (std::size_t r = 0; r < rows; ++r) {
          // Giving inflate room for exactly one row makes it stop there; the stream's state
          // carries over, and the next call continues in the following row.
          z.next_out = out.data() + r * rowLength;
          z.avail_out = static_cast<uInt>(rowLength);
          inflate(&z, Z_NO_FLUSH);
        }
        inflateEnd(&z);
        Consume(out.data(), 1);
      },
      [&] {
        std::size_t produced = 0;
        libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(), out.data(), out.size(), &produced);
        Consume(out.data(), 1);
      });
  libdeflate_free_decompressor(decompressor);
  PrintRow("inflation alone: libdeflate whole / zlib by rows",
           {Time(pair.measured), Time(pair.reference), Ratio(pair.reference / pair.measured)});
}

// The unfiltering alone, over the file's own rows: the vector code against the
// scalar code it replaces on processors with SSE2.
void UnfilterRow(const std::string& path, std::size_t rowLength, std::size_t rows, std::size_t bpp) {
  const std::vector<std::uint8_t> stream = ImageData(ReadAll(path));
  std::vector<std::uint8_t> inflated(rowLength * rows);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::size_t produced = 0;
  const libdeflate_result inflation = libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(),
                                                                 inflated.data(), inflated.size(), &produced);
  libdeflate_free_decompressor(decompressor);
  // Given a place for the produced length, libdeflate also reports success for a stream shorter
  // than the buffer, so the length is compared as well.
  if (inflation != LIBDEFLATE_SUCCESS || produced != inflated.size()) {
    PrintNote("the unfiltering's rows could not be inflated");
    return;
  }
  // These rows leave out the filter byte, 768 bytes for 256 RGB pixels.
  std::vector<std::uint8_t> prior(rowLength - 1), current(rowLength - 1);
  // Both versions run through this same loop, so the difference between the times comes from the
  // unfiltering functions alone.
  const auto unfilterAll = [&](auto unfilter) {
    // PNG treats the row above the first as zeros. Clearing it on every pass also keeps the last
    // row of one pass from leaking into the next.
    std::fill(prior.begin(), prior.end(), std::uint8_t{0});
    for (std::size_t r = 0; r < rows; ++r) {
      const std::uint8_t* row = inflated.data() + r * rowLength;
      // `row[0]` is the filter type and `bpp` the distance back to the same channel of the pixel
      // on the left, 3 for RGB.
      unfilter(row[0], row + 1, prior.data(), current.data(), rowLength - 1, bpp);
      // The row just rebuilt becomes the one above the next; swapping exchanges the buffers
      // without copying them.
      std::swap(prior, current);
    }
    Consume(prior.data(), 1);
  };
  const Pair pair = MedianPair(
      101, [] {}, [&] { unfilterAll(UnfilterPngRowScalar); }, [&] { unfilterAll(UnfilterPngRow); });
  std::array<std::size_t, kPngFilterCount> filters{};
  for (std::size_t r = 0; r < rows; ++r) {
    // The test keeps a filter byte outside the known range from indexing past the array; such a
    // row is simply not counted.
    if (inflated[r * rowLength] < kPngFilterCount) ++filters[inflated[r * rowLength]];
  }
  PrintRow("unfiltering alone: vector / scalar code",
           {Time(pair.measured), Time(pair.reference), Ratio(pair.reference / pair.measured)});
  // Five entries are named here, so kPngFilterCount must be at least 5.
  PrintNote("its rows by filter, none to Paeth: " + std::to_string(filters[0]) + ", " + std::to_string(filters[1]) +
            ", " + std::to_string(filters[2]) + ", " + std::to_string(filters[3]) + ", " + std::to_string(filters[4]));
}

// The whole-run figures' 400 textures, each format's files decoded from memory
// one after another: ours through the format's decoder, the library's through
// its loader; the speed-up per format and over the whole set.
void TextureSetRows() {
  constexpr int kTextures = 400;
  ScratchFolder folder;
  struct Group {
    std::string name;
    std::string extension;
    Decoder decoder;
    std::vector<std::vector<std::uint8_t>> files;
  };
  std::vector<Group> groups = {
      {"PNG", ".png", DecodePng, {}}, {"TGA", ".tga", DecodeTarga, {}}, {"JPEG", ".jpg", DecodeJpeg, {}}};
  // The files are read and sorted by extension before any timing, so the figures hold no file
  // access. A path with none of the three extensions would be left out.
  for (const std::string& path : TextureFolder(folder.path() + "set", kTextures, 256)) {
    for (Group& group : groups) {
      if (path.ends_with(group.extension)) group.files.push_back(ReadAll(path));
    }
  }
  PrintHeading(std::to_string(kTextures) + " textures of 256x256, every file decoded from memory",
               {"decoder", "image library", "speed-up", "target", ""});
  Pair all;
  for (const Group& group : groups) {
    const Pair pair = MedianPair(
        7, [] {},
        [&] {
          for (const auto& bytes : group.files) {
            PixelImage image;
            static_cast<void>(testing::LoadWithImageLibrary(bytes, image));
          }
        },
        [&] {
          for (const auto& bytes : group.files) {
            PixelImage image;
            if (group.decoder(bytes, image) == DecodeResult::kDecoded) Consume(image.pixels[0]);
          }
        });
    // The whole set is judged on the sum of the medians, so slow formats weigh more: 30/10, 20/5
    // and 10/10 ms give 60/25, or 2.4, not the 2.67 that averaging the three ratios would.
    all.reference += pair.reference;
    all.measured += pair.measured;
    const double ratio = pair.reference / pair.measured;
    PrintRow("  " + std::to_string(group.files.size()) + " " + group.name,
             {Time(pair.measured), Time(pair.reference), Ratio(ratio), ">= 2", Verdict(ratio >= kTarget)});
  }
  const double ratio = all.reference / all.measured;
  PrintRow("  the whole set",
           {Time(all.measured), Time(all.reference), Ratio(ratio), ">= 2", Verdict(ratio >= kTarget)});
}

}  // namespace

void DecoderSection() {
  ScratchFolder folder;
  const std::string rgb = folder.path() + "rgb.png";
  const std::string rgba = folder.path() + "rgba.png";
  const std::string palette = folder.path() + "palette.png";
  const std::string interlaced = folder.path() + "interlaced.png";
  const std::string large = folder.path() + "large.png";
  const std::string gif = folder.path() + "texture.gif";
  // The order matters: the variants are made from the first texture, so it has to be written
  // before them. The first failure ends the chain and leaves out the whole section.
  if (!SaveTexture(rgb, 256, 5) || !Resave(rgb, rgba, FIF_PNG, 32, 0) || !Resave(rgb, palette, FIF_PNG, 8, 0) ||
      !Resave(rgb, interlaced, FIF_PNG, 24, PNG_INTERLACED) || !SaveTexture(large, 3072, 6) ||
      !Resave(rgb, gif, FIF_GIF, 8, 0)) {
    PrintNote("the decoder files could not be written");
    return;
  }
  PrintHeading("Decoders, 256x256 textures (file read and decoded to 32-bit pixels)",
               {"decoder", "image library", "library/decoder", "target", ""});
  DecoderRow("PNG, 24-bit RGB", rgb, DecodePng, 41);
  DecoderRow("PNG, 32-bit RGBA", rgba, DecodePng, 41);
  DecoderRow("PNG, 8-bit palette", palette, DecodePng, 41);
  DecoderRow("PNG, 24-bit RGB, interlaced (zlib row by row)", interlaced, DecodePng, 41);
  // It has 144 times the pixels of the others, hence fewer rounds. Its inflated stream is 3072
  // rows of 9,217 bytes, about 27 MiB, which passes both limits in the note below.
  DecoderRow("PNG, 3072x3072 RGB (zlib row by row, memory bound)", large, DecodePng, 5);
  DecoderRow("GIF, 8-bit", gif, DecodeGif, 41);
  // The row length of 769 fits only a 24-bit picture that is not interlaced, so both rows use the
  // plain RGB file.
  InflateRow(rgb, 1 + 3 * 256, 256);
  UnfilterRow(rgb, 1 + 3 * 256, 256, 3);
  PrintNote("a picture whose inflated stream exceeds a quarter of its pixel array (and 16 MiB) is inflated row by row");
  TextureSetRows();
}

}  // namespace morvex::bench
