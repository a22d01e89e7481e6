#pragma once

// The decoders against their oracles, as one table of ComparedDecoder rows: the
// image library, where it still is one (support/independent_readers.h says
// where), whose decision and words through the program's old loading path a
// decoder must match, and the readers of other libraries.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "image/decode_result.h"
#include "image/image_loader.h"
#include "support/decoder_variants.h"
#include "support/image_library.h"
#include "support/image_library_oracle.h"
#include "support/independent_readers.h"

namespace morvex::testing {

using Decoder = DecodeResult (*)(std::span<const std::uint8_t>, PixelImage&);

// The image library's reading of a file, as the program made it before it had
// decoders of its own.
inline ImageResult LoadThroughLibrary(const std::vector<std::uint8_t>& bytes, PixelImage& image) {
  static const ImageLibrary library;
  return LoadWithImageLibrary(bytes, image);
}

// The format the image library takes the bytes for.
inline FREE_IMAGE_FORMAT LibraryFormat(std::vector<std::uint8_t> bytes) {
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
  FreeImage_CloseMemory(memory);
  return format;
}

// Every file of a committed corpus folder, fuzz/corpus/<folder>.
inline std::vector<VariantFile> CorpusFiles(const std::string& folder) {
  std::vector<VariantFile> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MORVEX_CORPUS_DIR) / folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({folder + "/" + entry.path().filename().string(),
                     std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})});
  }
  std::ranges::sort(files, {}, &VariantFile::name);
  return files;
}

// The first differing word, for a readable failure.
inline void ExpectSamePixels(const PixelImage& expected, const PixelImage& actual) {
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  ASSERT_EQ(expected.pixels.size(), actual.pixels.size());
  const auto [left, right] = std::ranges::mismatch(expected.pixels, actual.pixels);
  if (left != expected.pixels.end()) {
    const auto index = static_cast<std::size_t>(left - expected.pixels.begin());
    const auto width = static_cast<std::size_t>(expected.width);
    ADD_FAILURE() << "pixel (" << index % width << ", stored row " << index / width << "): library 0x" << std::hex
                  << *left << ", decoder 0x" << *right;
  }
}

// The words of another reader, compared bit for bit, or (for a reader that
// leaves transparent pixels black) by their alpha alone where the reader's is 0.
inline void ExpectSameWords(const PixelImage& oracle, const PixelImage& decoded, const char* reader,
                            bool alphaWhereClear = false) {
  ASSERT_EQ(oracle.width, decoded.width) << reader;
  ASSERT_EQ(oracle.height, decoded.height) << reader;
  const auto width = static_cast<std::size_t>(oracle.width);
  for (std::size_t i = 0; i < oracle.pixels.size(); ++i) {
    const std::uint32_t want = oracle.pixels[i], got = decoded.pixels[i];
    if (alphaWhereClear && want >> 24 == 0 ? got >> 24 != 0 : want != got) {
      ADD_FAILURE() << "pixel (" << i % width << ", stored row " << i / width << "): " << reader << " 0x" << std::hex
                    << want << ", decoder 0x" << got;
      return;
    }
  }
}

// The decoder agrees with the library: both refuse, or both give these words.
inline void ExpectSameAsLibrary(const VariantFile& file, Decoder decode) {
  SCOPED_TRACE(file.name);
  PixelImage expected, actual;
  const bool loaded = LoadThroughLibrary(file.bytes, expected) == ImageResult::kLoaded;
  const DecodeResult result = decode(file.bytes, actual);
  ASSERT_EQ(loaded, result == DecodeResult::kDecoded) << "library " << (loaded ? "loads" : "refuses") << " it";
  if (!loaded) {
    EXPECT_TRUE(actual.pixels.empty());
    EXPECT_EQ(actual.width, 0);
    return;
  }
  ExpectSamePixels(expected, actual);
}

// Where the library misreads a variant, the decoder reads it as the library
// reads its twin: the same picture in a plainer variant.
inline void ExpectSameAsTwins(const std::vector<VariantTwin>& twins, Decoder decode) {
  for (const VariantTwin& twin : twins) {
    SCOPED_TRACE(twin.name);
    PixelImage expected, actual;
    ASSERT_EQ(LoadThroughLibrary(twin.twin, expected), ImageResult::kLoaded);
    ASSERT_EQ(decode(twin.variant, actual), DecodeResult::kDecoded);
    ExpectSamePixels(expected, actual);
  }
}

// A file for the comparison with the readers of other libraries: the decoder's
// verdict (and, where the case is about it, its reason), and what of the
// readers' reading is not asked, for the reason the case gives.
enum ReaderDifference : unsigned {
  kStbDiffers = 1,        // stb_image reads it otherwise, or not at all
  kReferenceDiffers = 2,  // the format's own reader (giflib, TurboJPEG) refuses it
  kVerdictOnly = 4,       // no reader's words are the decoder's to match
};
struct ReaderCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool read = true;
  std::optional<DecodeResult> refusedAs = std::nullopt;
  unsigned unlike = 0;  // ReaderDifference bits
};

// A corpus file the library reads otherwise than the format defines it, and
// the decoder's verdict for it.
struct CorpusVerdict {
  const char* name;
  DecodeResult result;
};

// A decoder and its oracles. Against the image library: the variants it reads
// alike, those it misreads (each with a plainer twin it reads right), those it
// fills in where the decoder refuses them (for `damagedAs`, as that; for none,
// for any reason), and the corpus folders, less the files crafted to crash the
// library and those it misreads. Against the other readers: the format's cases,
// and `readers`, which holds the decoder's words (none where it refused) to the
// readers that are the format's oracles.
struct ComparedDecoder {
  const char* name = "";
  Decoder decode = nullptr;
  std::vector<VariantFile> (*variants)() = nullptr;
  std::vector<VariantTwin> (*twins)() = nullptr;
  std::vector<VariantFile> (*damaged)() = nullptr;
  std::optional<DecodeResult> damagedAs = std::nullopt;
  std::vector<std::string> corpora = {};
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  std::vector<CorpusVerdict> misread = {};
  std::vector<std::vector<std::uint8_t>> (*crafted)() = nullptr;
  std::vector<ReaderCase> (*cases)() = nullptr;
  void (*readers)(const ReaderCase&, const PixelImage&) = nullptr;
};

inline void PrintTo(const ComparedDecoder& decoder, std::ostream* out) { *out << decoder.name; }

inline std::string DecoderName(const ::testing::TestParamInfo<ComparedDecoder>& param) { return param.param.name; }

// The comparisons with the image library (decoder_comparison_test.cpp has the
// tests) and with the other readers, one instantiation a format.
class LibraryComparisonTest : public ::testing::TestWithParam<ComparedDecoder> {
 protected:
  ImageLibrary library;
};
class ReaderComparisonTest : public ::testing::TestWithParam<ComparedDecoder> {
 protected:
  ImageLibrary library;
};

}  // namespace morvex::testing
