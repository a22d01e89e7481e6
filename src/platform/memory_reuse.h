#pragma once

namespace morvex {

// Every image of a run allocates the same few buffers again. Asks the allocator
// to keep freed blocks for the next image rather than give them back to the
// system, which would fault them in anew: that cost more than a tenth of the
// decoding of a small image. The peak resident set stays what the largest image
// needs. Harmless where the allocator has no such setting. Call it once, before
// any other thread starts: the settings are not meant to change under them.
void KeepFreedMemoryForReuse();

}  // namespace morvex
