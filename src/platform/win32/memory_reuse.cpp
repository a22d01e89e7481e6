#include "platform/memory_reuse.h"

namespace morvex {

// The process heap keeps freed blocks for reuse by itself; there is nothing to ask.
void KeepFreedMemoryForReuse() {}

}  // namespace morvex
