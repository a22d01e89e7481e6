#pragma once

#include <cstdint>
#include <vector>

namespace morvex::testing {

// GIF files built from bytes for the decoder tests and the seed corpus, with a
// plain LZW encoder of our own.

// LSB-first codes of the sizes given.
class CodeWriter {
 public:
  void Put(int code, int size);
  std::vector<std::uint8_t> Finish();

 private:
  std::vector<std::uint8_t> out_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// Code sizes grow as decoders expect; a clear code every `clearEvery` codes when not 0.
std::vector<std::uint8_t> EncodeLzw(const std::vector<std::uint8_t>& indices, int minimumCodeSize, int clearEvery = 0);
// Sub-blocks of at most `blockSize` bytes and the terminator.
void PutSubBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data, std::size_t blockSize = 255);
std::vector<std::uint8_t> ColorTable(std::size_t entries, std::size_t salt);

struct GifRecipe {
  unsigned screenWidth = 0, screenHeight = 0;  // 0: the image's
  std::size_t globalEntries = 0;
  std::size_t localEntries = 0;
  unsigned width = 7, height = 5, left = 0, top = 0;
  bool interlaced = false;
  int transparent = -1;     // the graphic control's index, none when negative
  int minimumCodeSize = 0;  // 0: from the table size
  std::size_t blockSize = 255;
  int clearEvery = 0;
  int pixelsShort = 0;  // indices fewer than the image holds (more when negative)
  bool secondImage = false;
  std::uint32_t seed = 1;
};

std::vector<std::uint8_t> MakeGif(const GifRecipe& recipe);

// A GIF whose screen and frame claim `side` x `side`, of two colours, its codes
// `blocks` sub-blocks of 255 zero bytes (code 0 over and over, with 3 bits).
std::vector<std::uint8_t> ClaimingGif(unsigned side, std::size_t blocks = 6);

// A GIF of `side` x `side` in one colour, coded with the longest strings LZW
// has: the fewest bytes that fill the frame.
std::vector<std::uint8_t> FlatGif(unsigned side);

}  // namespace morvex::testing
