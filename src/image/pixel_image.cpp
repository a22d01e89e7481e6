#include "image/pixel_image.h"

namespace morvex {

void ReleaseImage(PixelImage& image) {
  image.width = 0;
  image.height = 0;
  image.pixels = PixelWords();  // frees, where "= {}" would only empty it
}

}  // namespace morvex
