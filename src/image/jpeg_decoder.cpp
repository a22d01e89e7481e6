#include "image/jpeg_decoder.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <new>

// jpeglib.h needs size_t and FILE declared before it, and jerror.h the
// configuration it brings (the arithmetic decoder's codes).
#include <jpeglib.h>
#include <jerror.h>

#include "formats/jpeg_file.h"
#include "image/pixel_array.h"

namespace morvex {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

// More scans than any encoder writes: a progressive file has about ten. Each
// scan is a pass over the whole coefficient buffer, so a small file of empty
// scans would otherwise hold a decode for as long as it has scans.
constexpr int kMostScans = 256;

// What the decoding is at: the markers before the first scan, the scans a file
// of several reads in before its first row, the rows, the end of image.
enum class Stage { kHeader, kScans, kRows, kEnd };

// The library reports a fatal error through error_exit, which must not return;
// the jump leaves only plain data behind (no destructor is skipped). A marker the
// library does not know is no error here: it carries on after it, as the
// program's decoding has always let it. Data that runs out before the last
// block is: the library would warn and fill the rest of the picture with grey.
struct ErrorHandler {
  jpeg_error_mgr manager{};
  jpeg_progress_mgr progress{};
  std::jmp_buf exit{};
  Stage stage = Stage::kHeader;
  DecodeResult refusal = DecodeResult::kBadData;
  bool endOfFile = false;  // the source has run out and stands in an end of image
};

ErrorHandler& Handler(j_common_ptr info) { return *reinterpret_cast<ErrorHandler*>(info->err); }

void OnError(j_common_ptr info) {
  if (info->err->msg_code == JERR_UNKNOWN_MARKER) return;
  ErrorHandler& handler = Handler(info);
  if (info->err->msg_code == JERR_OUT_OF_MEMORY) {
    handler.refusal = DecodeResult::kNoMemory;
  } else if (handler.stage == Stage::kHeader) {
    handler.refusal = DecodeResult::kBadHeader;
  }
  std::longjmp(handler.exit, 1);
}

// The warnings that the data holds what no encoder writes: a Huffman code no
// table has, an arithmetic-coded value past 16 bits. The library goes on with
// a zero in its place, and what follows is read out of step.
bool IsDamage(int code) { return code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE; }

// Warnings come at level -1. A Huffman-coded scan whose data ends before its
// last block meets a marker (the real one after it, or the end of image the
// source puts at the end of the file) and says so. The end of the file alone
// is missing data while the scans of a file of several are read in, before
// the first row, and in an arithmetic-coded scan, which meets a marker without
// a word; a single Huffman-coded scan reads ahead of its last block into the
// end of the file. A file whose end of image is all that is missing has given
// its whole picture. Damage after the end of the file is its being cut short.
// The other warnings are read through, as the library does: stray bytes
// between segments, a restart marker of the wrong number (data lost in
// finding the next one meets a marker, as above), scan parameters a
// sequential file ignores, a progressive scan out of its order, an unknown
// Adobe transform or JFIF version.
void OnMessage(j_common_ptr info, int level) {
  if (level != -1) return;
  const int code = info->err->msg_code;
  ErrorHandler& handler = Handler(info);
  if (code == JWRN_JPEG_EOF) handler.endOfFile = true;
  const bool arithmetic = reinterpret_cast<j_decompress_ptr>(info)->arith_code != 0;
  const bool missing =
      code == JWRN_HIT_MARKER ||
      (code == JWRN_JPEG_EOF && (handler.stage <= Stage::kScans || (handler.stage == Stage::kRows && arithmetic)));
  if (missing || (IsDamage(code) && handler.endOfFile)) {
    handler.refusal = DecodeResult::kCutShort;
  } else if (IsDamage(code)) {
    handler.refusal = DecodeResult::kBadData;
  } else {
    return;
  }
  std::longjmp(handler.exit, 1);
}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  // The refusal stays the one for damaged data.
  if (decompress->input_scan_number > kMostScans) std::longjmp(Handler(info).exit, 1);
}

// Huffman coding spends at least a bit on every block of a component (its DC
// difference), so the bytes after the first scan header must hold a bit for
// each block of the component with the fewest. Arithmetic coding can spend far
// less on a flat picture, and has no such floor.
bool CanHoldEveryBlock(const jpeg_decompress_struct& info) {
  if (info.arith_code) return true;
  std::uint64_t fewest = UINT64_MAX;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    fewest = std::min<std::uint64_t>(fewest, std::uint64_t{component.width_in_blocks} * component.height_in_blocks);
  }
  return std::uint64_t{info.src->bytes_in_buffer} * 8 >= fewest;
}

// How the library's output rows become words, in place in the record's array:
// 4 bytes a pixel for colour, grey and CMYK, 2 for a two-channel file.
enum class Output { kBgra, kCmyk, kFourChannels, kTwoChannels };

bool ChooseOutput(jpeg_decompress_struct& info, Output& output) {
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      info.out_color_space = JCS_EXT_BGRA;
      output = Output::kBgra;
      return true;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      output = Output::kCmyk;
      return true;
    default:
      // Channels of no known meaning: two make a 5-5-5 pixel, four a pixel with
      // alpha; more have no place in a pixel.
      if (info.num_components == 2) {
        output = Output::kTwoChannels;
        return true;
      }
      if (info.num_components == 4) {
        output = Output::kFourChannels;
        return true;
      }
      return false;
  }
}

std::uint32_t Scale5(std::uint32_t value) { return (value & 0x1F) * 0xFF / 0x1F; }

void ConvertRow(Output output, std::uint32_t* row, std::size_t width) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(row);
  switch (output) {
    case Output::kBgra: break;
    case Output::kCmyk:
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = bytes + 4 * x;
        const std::uint32_t k = p[3];
        row[x] = kOpaque | (k * p[0] / 255) << 16 | (k * p[1] / 255) << 8 | k * p[2] / 255;
      }
      break;
    case Output::kFourChannels:
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = bytes + 4 * x;
        row[x] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      }
      break;
    case Output::kTwoChannels:
      // From the right, so that no pair is overwritten before it is read.
      for (std::size_t x = width; x-- > 0;) {
        const std::uint32_t v = bytes[2 * x] | static_cast<std::uint32_t>(bytes[2 * x + 1]) << 8;
        row[x] = kOpaque | Scale5(v >> 10) << 16 | Scale5(v >> 5) << 8 | Scale5(v);
      }
      break;
  }
}

// The rows are written straight into the record's array, the top row last in it.
// Returns kDecoded, or what stopped the decoding; every path out of the library's
// jump point destroys the decompressor.
DecodeResult RunDecoder(std::span<const std::uint8_t> bytes, PixelImage& image) {
  jpeg_decompress_struct info{};
  ErrorHandler errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnError;
  errors.manager.emit_message = OnMessage;
  errors.progress.progress_monitor = OnProgress;
  if (setjmp(errors.exit) != 0) {
    jpeg_destroy_decompress(&info);
    ReleaseImage(image);
    return errors.refusal;
  }
  jpeg_create_decompress(&info);
  info.progress = &errors.progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  Output output = Output::kBgra;
  errors.stage = Stage::kScans;
  DecodeResult result = DecodeResult::kDecoded;
  if (!ChooseOutput(info, output)) {
    result = DecodeResult::kUnsupported;
  } else if (!CanHoldEveryBlock(info)) {
    result = DecodeResult::kCutShort;
  }
  if (result == DecodeResult::kDecoded) result = SizePixelArray(image, info.image_width, info.image_height);
  if (result != DecodeResult::kDecoded) {
    jpeg_destroy_decompress(&info);
    ReleaseImage(image);
    return result;
  }
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  errors.stage = Stage::kRows;
  const std::size_t width = info.output_width;
  const std::size_t height = info.output_height;
  constexpr std::size_t kRowsAtOnce = 16;
  std::array<JSAMPROW, kRowsAtOnce> rows{};
  while (info.output_scanline < height) {
    const std::size_t first = info.output_scanline;
    const std::size_t count = std::min(kRowsAtOnce, height - first);
    for (std::size_t i = 0; i < count; ++i) {
      rows[i] = reinterpret_cast<JSAMPROW>(image.pixels.data() + (height - 1 - first - i) * width);
    }
    const JDIMENSION read = jpeg_read_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
    for (std::size_t i = 0; i < read; ++i) ConvertRow(output, reinterpret_cast<std::uint32_t*>(rows[i]), width);
  }
  errors.stage = Stage::kEnd;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return DecodeResult::kDecoded;
}

}  // namespace

DecodeResult DecodeJpeg(std::span<const std::uint8_t> bytes, PixelImage& image) {
  ReleaseImage(image);
  // The size comes from the frame header, found by our own walk of the markers,
  // before the library sets anything aside.
  ImageSize size;
  switch (ReadJpegFrameSize(bytes, size)) {
    case JpegFrameResult::kFound: break;
    case JpegFrameResult::kCutShort: return DecodeResult::kCutShort;
    case JpegFrameResult::kBroken: return DecodeResult::kBadHeader;
  }
  if (size.Pixels() > kMaxPixels) return DecodeResult::kTooLarge;
  try {
    return RunDecoder(bytes, image);
  } catch (const std::bad_alloc&) {
    ReleaseImage(image);
    return DecodeResult::kNoMemory;
  }
}

}  // namespace morvex
