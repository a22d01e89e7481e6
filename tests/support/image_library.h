#pragma once

namespace morvex {

// The image library for the length of a run: initialised when the scope opens,
// released when it closes, and kept from printing messages of its own (a file it
// refuses is reported by the caller as unreadable, nothing more). Open it
// before any thread decodes and close it after the last has finished; scopes
// may nest, the outermost one owning the library.
class ImageLibrary {
 public:
  ImageLibrary();
  ~ImageLibrary();
  ImageLibrary(const ImageLibrary&) = delete;
  ImageLibrary& operator=(const ImageLibrary&) = delete;
};

}  // namespace morvex
