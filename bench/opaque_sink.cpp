#include "opaque_sink.h"

namespace morvex::bench {
namespace {

volatile std::uint64_t sink = 0;

}  // namespace

void Consume(const std::uint8_t* bytes, std::size_t size) {
  // One byte of every page: enough to keep every write.
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < size; i += 4096) sum += bytes[i];
  sink = sink + sum;
}

void Consume(std::uint64_t value) { sink = sink + value; }

}  // namespace morvex::bench
