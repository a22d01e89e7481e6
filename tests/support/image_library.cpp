#include "support/image_library.h"

#include <FreeImage.h>

#include <mutex>

namespace morvex {
namespace {

bool IsListedFormat(int format) {
  switch (format) {
    case FIF_BMP:
    case FIF_JPEG:
    case FIF_PCX:
    case FIF_PNG:
    case FIF_TARGA:
    case FIF_GIF: return true;
    default: return false;
  }
}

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
    // Only the six listed formats are ever asked whether a file is theirs, on
    // every system: the library's other readers, its camera-raw parser among
    // them, never see a byte of what a folder or a map hands the run.
    for (int format = 0; format < FreeImage_GetFIFCount(); ++format) {
      FreeImage_SetPluginEnabled(static_cast<FREE_IMAGE_FORMAT>(format), IsListedFormat(format) ? TRUE : FALSE);
    }
  }
}

ImageLibrary::~ImageLibrary() {
  const std::lock_guard lock(libraryMutex);
  if (--openScopes == 0) FreeImage_DeInitialise();
}

}  // namespace morvex
