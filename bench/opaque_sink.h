#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex::bench {

// Takes a result in another translation unit, so that the compiler cannot drop
// the work that produced it.
void Consume(const std::uint8_t* bytes, std::size_t size);
void Consume(std::uint64_t value);

}  // namespace morvex::bench
