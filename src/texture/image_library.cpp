/*
 * Ties the start and shutdown of FreeImage to one object's lifetime and silences its messages.
 */
#include "texture/image_library.h"

#include <FreeImage.h>

namespace morvex {
namespace {

void IgnoreMessage(FREE_IMAGE_FORMAT, const char*) {}

}  // namespace

ImageLibrary::ImageLibrary() {
  FreeImage_Initialise(FALSE);
  FreeImage_SetOutputMessage(IgnoreMessage);
}

ImageLibrary::~ImageLibrary() { FreeImage_DeInitialise(); }

}  // namespace morvex
