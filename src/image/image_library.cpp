#include "image/image_library.h"

#include <FreeImage.h>

#include <mutex>

namespace morvex {
namespace {

// Called from whichever thread is decoding; it keeps no state.
void IgnoreMessage(FREE_IMAGE_FORMAT, const char*) {}

// The library's set-up and release are not safe to run beside its decoders, nor
// twice at once: the first scope to open sets it up and the last to close releases it.
std::mutex libraryMutex;
int openScopes = 0;

}  // namespace

ImageLibrary::ImageLibrary() {
  const std::lock_guard lock(libraryMutex);
  if (openScopes++ == 0) {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(IgnoreMessage);
  }
}

ImageLibrary::~ImageLibrary() {
  const std::lock_guard lock(libraryMutex);
  if (--openScopes == 0) FreeImage_DeInitialise();
}

}  // namespace morvex
