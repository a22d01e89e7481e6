/*
 * Compares IdentifyImage with fixed expectations and with the image library's own detection. The
 * first test feeds it short hand-made byte strings, each paired with the kind it must give and
 * with whether the library gives the same. The second walks the corpus folders and takes the
 * library's answer as the expectation, apart from listed variants whose kind is fixed beforehand.
 * Both reach the library through LibraryKind and keep an ImageLibrary alive while they do.
 */
#include "image/image_format.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/decoder_variants.h"
#include "support/image_byte_stream.h"
#include "support/image_library.h"

namespace morvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the image library, with only the six formats enabled, takes the file for.
std::optional<ImageKind> LibraryKind(const Bytes& file) {
  Bytes copy = file;
  FreeImageIO io = ImageByteStreamIO();
  ImageByteStream stream{copy};
  // No file name is handed over, so the answer rests on the bytes alone. FIF_UNKNOWN falls to the
  // default, which makes "no kind" compare equal to IdentifyImage's nullopt.
  switch (FreeImage_GetFileTypeFromHandle(&io, &stream, 0)) {
    case FIF_BMP: return ImageKind::kBitmap;
    case FIF_JPEG: return ImageKind::kJpeg;
    case FIF_PCX: return ImageKind::kPcx;
    case FIF_PNG: return ImageKind::kPng;
    case FIF_TARGA: return ImageKind::kTarga;
    case FIF_GIF: return ImageKind::kGif;
    default: return std::nullopt;
  }
}

// Appends the 18-byte signature that ends a TGA 2.0 file: 17 characters and a zero. The 8 bytes of
// offsets before it in a full footer are left out, so {9, 9, 9} gives 21 bytes, expected to be a
// TGA, and {} gives 18, expected to be nothing.
Bytes WithFooter(Bytes file) {
  const std::string signature = "TRUEVISION-XFILE.";
  file.insert(file.end(), signature.begin(), signature.end());
  file.push_back(0);
  return file;
}

TEST(IdentifyImage, TakesEachFileForWhatTheLibrarysListedFormatsTakeIt) {
  const ImageLibrary library;
  struct Case {
    const char* name;
    Bytes file;
    std::optional<ImageKind> kind;
    // False demands a difference: the library's answer must then not equal `kind`, so such a case
    // also fails once the two agree. The PCX of 4 bits a plane is one, kPcx here and something
    // else to the library.
    bool libraryAgrees = true;
  } cases[] = {
      {"empty", {}, std::nullopt},
      {"BMP", {'B', 'M'}, ImageKind::kBitmap},
      {"bitmap array", {'B', 'A', 1, 2}, ImageKind::kBitmap},
      {"JPEG", {0xFF, 0xD8}, ImageKind::kJpeg},
      {"one byte of a JPEG", {0xFF}, std::nullopt},
      {"PCX", {0x0A, 5, 1, 8}, ImageKind::kPcx},
      {"PCX of version 6", {0x0A, 6, 1, 8}, std::nullopt},
      {"PCX of 4 bits a plane", {0x0A, 5, 1, 4}, ImageKind::kPcx, false},
      {"PCX cut short", {0x0A, 5, 1}, std::nullopt},
      {"PNG", {137, 80, 78, 71, 13, 10, 26, 10}, ImageKind::kPng},
      {"PNG cut short", {137, 80, 78, 71, 13, 10, 26}, std::nullopt},
      {"GIF87a", {'G', 'I', 'F', '8', '7', 'a'}, ImageKind::kGif},
      {"GIF89a", {'G', 'I', 'F', '8', '9', 'a'}, ImageKind::kGif},
      {"GIF88a", {'G', 'I', 'F', '8', '8', 'a'}, std::nullopt},
      {"TGA", testing::TargaHeader(0, 2, 0, 0, 0, 4, 4, 24), ImageKind::kTarga},
      {"TGA colour-mapped", testing::TargaHeader(1, 1, 0, 256, 24, 4, 4, 8), ImageKind::kTarga},
      {"TGA map starting past its length", testing::TargaHeader(1, 1, 256, 256, 24, 4, 4, 8), ImageKind::kTarga, false},
      {"TGA map of no entries", testing::TargaHeader(1, 1, 0, 0, 24, 4, 4, 8), std::nullopt},
      {"TGA map of 33-bit entries", testing::TargaHeader(1, 1, 0, 256, 33, 4, 4, 8), std::nullopt},
      {"TGA colour map type 2", testing::TargaHeader(2, 2, 0, 0, 0, 4, 4, 24), std::nullopt},
      {"TGA of width 0", testing::TargaHeader(0, 2, 0, 0, 0, 0, 4, 24), std::nullopt},
      {"TGA of type 4", testing::TargaHeader(0, 4, 0, 0, 0, 4, 4, 24), std::nullopt},
      {"TGA of 15 bits", testing::TargaHeader(0, 2, 0, 0, 0, 4, 4, 15), ImageKind::kTarga, false},
      {"TGA header cut short", Bytes(17, 0), std::nullopt},
      {"any bytes with the TGA 2.0 footer", WithFooter({9, 9, 9}), ImageKind::kTarga},
      {"the footer alone", WithFooter({}), std::nullopt},
      {"a big-endian TIFF", {'M', 'M', 0, 42, 0, 0, 0, 8}, std::nullopt},
      {"a PBM", {'P', '1', '\n', '1', ' ', '1', '\n', '0'}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IdentifyImage(c.file), c.kind);
    EXPECT_EQ(LibraryKind(c.file) == c.kind, c.libraryAgrees);
  }
}

// But for the variants that the library refuses though the format defines
// them, which are told by their header as any other.
TEST(IdentifyImage, AgreesWithTheLibraryOnEveryFileOfTheImageCorpora) {
  const ImageLibrary library;
  std::vector<std::pair<Bytes, ImageKind>> refusedByTheLibrary;
  for (const testing::VariantTwin& twin : testing::TargaTwins())
    refusedByTheLibrary.emplace_back(twin.variant, ImageKind::kTarga);
  for (const testing::VariantTwin& twin : testing::PcxTwins())
    refusedByTheLibrary.emplace_back(twin.variant, ImageKind::kPcx);
  std::size_t files = 0;
  // Each entry at the top must be a folder, as a directory_iterator on a plain file throws.
  for (const auto& folder : std::filesystem::directory_iterator(MORVEX_FUZZ_CORPUS_DIR)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::ifstream in(entry.path(), std::ios::binary);
      const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(entry.path().string());
      // Variants are matched by their whole content, so a corpus copy is found under any file
      // name.
      const auto refused = std::ranges::find(refusedByTheLibrary, file, &std::pair<Bytes, ImageKind>::first);
      if (refused != refusedByTheLibrary.end()) {
        EXPECT_EQ(IdentifyImage(file), refused->second);
        continue;
      }
      EXPECT_EQ(IdentifyImage(file), LibraryKind(file));
      ++files;
    }
  }
  // An empty corpus would pass the loops without one comparison. Files skipped as variants don't
  // count towards the 101 needed.
  EXPECT_GT(files, 100u);
}

}  // namespace
}  // namespace morvex
