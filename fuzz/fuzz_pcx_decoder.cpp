// The PCX decoder over arbitrary bytes.
#include "decoder_fuzz.h"
#include "image/pcx_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return morvex::fuzzing::FuzzDecoder(morvex::ImageKind::kPcx, morvex::DecodePcx, data, size);
}
