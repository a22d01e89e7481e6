#include "support/image_byte_stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace morvex {
namespace {

ImageByteStream& Stream(fi_handle handle) { return *static_cast<ImageByteStream*>(handle); }

// As a file read does: as many bytes as are left, up to size x count, and the
// number of whole items among them. Unlike a file read, the rest of the buffer is
// zeroed: the library's format probes compare what a short read left unwritten,
// and a file too short for them must be judged the same way every time.
unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  ImageByteStream& stream = Stream(handle);
  const std::size_t wanted = std::size_t{size} * count;
  const std::size_t left = stream.position < stream.bytes.size() ? stream.bytes.size() - stream.position : 0;
  const std::size_t taken = std::min(wanted, left);
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (taken != 0) std::memcpy(out, stream.bytes.data() + stream.position, taken);
  std::memset(out + taken, 0, wanted - taken);
  stream.position += taken;
  return size == 0 ? 0 : static_cast<unsigned>(taken / size);
}

unsigned DLL_CALLCONV Write(void*, unsigned, unsigned, fi_handle) { return 0; }

// A position past the end is allowed, as for a file; reads there find nothing.
int DLL_CALLCONV Seek(fi_handle handle, long offset, int origin) {
  ImageByteStream& stream = Stream(handle);
  long base = 0;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<long>(stream.position); break;
    case SEEK_END: base = static_cast<long>(stream.bytes.size()); break;
    default: return -1;
  }
  if (offset < -base || offset > LONG_MAX - base) return -1;
  stream.position = static_cast<std::size_t>(base + offset);
  return 0;
}

long DLL_CALLCONV Tell(fi_handle handle) { return static_cast<long>(Stream(handle).position); }

}  // namespace

FreeImageIO ImageByteStreamIO() { return FreeImageIO{Read, Write, Seek, Tell}; }

}  // namespace morvex
