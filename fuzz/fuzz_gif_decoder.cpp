// The GIF decoder over arbitrary bytes.
#include "decoder_fuzz.h"
#include "image/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return morvex::fuzzing::FuzzDecoder(morvex::ImageKind::kGif, morvex::DecodeGif, data, size);
}
