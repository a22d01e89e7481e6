// Image loading over arbitrary file contents, through the image library: every
// file is either refused or gives a record whose pixels fill it exactly.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/memory_file_system.h"
#include "support/image_library.h"
#include "image/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  static const ImageLibrary library;
  // Image loading is not worth fuzzing past sizes a texture can have.
  if (size > 1 << 20) return 0;
  testing::MemoryFileSystem files;
  files.AddFile("image", std::vector<std::uint8_t>(data, data + size));
  PixelImage image;
  const ImageResult result = LoadImage(files, image, "image");
  if (result != ImageResult::kLoaded && (image.width != 0 || image.height != 0 || !image.pixels.empty())) std::abort();
  if (result == ImageResult::kLoaded &&
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    std::abort();
  }
  return 0;
}
