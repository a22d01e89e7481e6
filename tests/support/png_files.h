#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::testing {

// A PNG file to write with the PNG library: every colour type, depth and
// option the decoder meets in users' files.
struct PngRecipe {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int color = 0;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int depth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> palette;       // RGB triples
  std::vector<std::uint8_t> transparency;  // palette alphas, or a 2- or 6-byte big-endian key
  std::uint32_t gamma = 0;                 // a gAMA chunk's value when not 0
  int windowBits = 15;
  std::size_t chunkSize = 8192;  // the longest IDAT chunk
  int compression = 6;
};

// Row bytes as the file holds them, top row first, from a seed: samples of
// every value, with some pixels set to the recipe's tRNS key.
std::vector<std::uint8_t> PngSampleRows(const PngRecipe& recipe, std::uint32_t seed);
// The file; none when the library refuses the recipe.
std::vector<std::uint8_t> WritePng(const PngRecipe& recipe, const std::vector<std::uint8_t>& rows);

// A file's chunks, to take apart and put back together with edits.
struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
  std::uint32_t crc = 0;
};
std::vector<PngChunk> SplitPng(const std::vector<std::uint8_t>& file);
// Each chunk's CRC is computed afresh unless it is kept as given.
std::vector<std::uint8_t> JoinPng(const std::vector<PngChunk>& chunks, bool keepCrcs = false);
std::uint32_t PngCrc(const PngChunk& chunk);

}  // namespace morvex::testing
