#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/pixel_image.h"

namespace morvex::testing {

// The readers the decoders are proven against, each a library of its own with
// its own reading of the formats (none of them is the image library the
// program once decoded with). Which reader is the oracle for what:
//
//   format  reader (Debian package)           pixels compared       verdict compared
//   TGA     stb_image (libstb-dev)            exactly               valid variants
//   BMP     stb_image                         exactly               valid variants
//   GIF     giflib (libgif-dev)               exactly: the frame    every file
//           stb_image                         exactly, where the    valid variants
//                                             frame is the screen
//   PNG     libspng (libspng-dev)             exactly               every file
//           stb_image                         exactly               valid variants (it checks no CRC)
//   JPEG    libjpeg-turbo's TurboJPEG         exactly, fast flags   every file: its warnings say
//           (libturbojpeg0-dev)                                     whether the data ran out
//           stb_image                         within a tolerance:   valid variants
//                                             its transform differs
//   PCX     none: stb_image, giflib and libspng have no PCX reader; the tests
//           hold it to hand-made pictures and to the image library where the
//           two agree
//
// The image library stays the oracle only where none of these reads the
// variant the way the program has always read it: a PNG's gamma correction
// (stb_image and libspng leave the samples as stored), colours of GIF indices
// past the colour table, and the formats' refusal cases that these readers
// take in their stride (stb_image fills a cut file).
//
// Each gives 0xAARRGGBB words, bottom row first, as the decoders do; nullopt
// when the reader refuses the file. With `reason` the reader's message is kept.

// stb_image, 4 channels. A GIF is its first frame on the logical screen.
std::optional<PixelImage> ReadWithStb(std::span<const std::uint8_t> file);

// Whether the readers below are built into this test program: the Windows
// build has stb_image (one header) but none of the three libraries.
bool HaveLibraryReaders();

// libspng, RGBA at 8 bits with the tRNS chunk applied and no gamma, the CRCs of
// critical chunks checked.
std::optional<PixelImage> ReadWithSpng(std::span<const std::uint8_t> file);

// giflib: the whole file slurped, its first image at its own size, in its own
// colour table or else the global one, the graphic control's transparent index
// as alpha 0. `pastTable` counts the pixels whose index has no colour.
std::optional<PixelImage> ReadWithGiflib(std::span<const std::uint8_t> file, std::size_t* pastTable = nullptr);

// TurboJPEG with the fast transform and plain upsampling; CMYK as Adobe writes
// it (inverted), each colour times black over 255. A file the library warns
// about is read all the same, its first and last warnings in `warning`.
struct TurboJpegReading {
  PixelImage image;
  std::string warning;
};
std::optional<TurboJpegReading> ReadWithTurboJpeg(std::span<const std::uint8_t> file);

}  // namespace morvex::testing
