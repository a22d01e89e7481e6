// The vector unfiltering against the scalar code over arbitrary rows: the
// first byte picks the filter, the second the bytes of a pixel, and the rest
// is the row before and the filtered row, half each. The rows are copied to
// buffers of their exact size, so the sanitizer sees a read past either.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/png_unfilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The decoder has no empty rows.
  if (size < 4) return 0;
  const std::uint8_t filter = data[0] % morvex::kPngFilterCount;
  const std::size_t bpp = data[1] % 8 + 1;
  const std::size_t length = (size - 2) / 2;
  const std::vector<std::uint8_t> prior(data + 2, data + 2 + length);
  const std::vector<std::uint8_t> in(data + 2 + length, data + 2 + 2 * length);
  std::vector<std::uint8_t> vector(length), scalar(length);
  morvex::UnfilterPngRow(filter, in.data(), prior.data(), vector.data(), length, bpp);
  morvex::UnfilterPngRowScalar(filter, in.data(), prior.data(), scalar.data(), length, bpp);
  if (vector != scalar) std::abort();
  return 0;
}
