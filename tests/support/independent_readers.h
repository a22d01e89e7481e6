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
//   TGA     stb_image (libstb-dev)            exactly               where it reads the file
//   BMP     stb_image                         exactly               where it reads the file
//   GIF     giflib (libgif-dev)               exactly: the frame    every file
//           stb_image                         exactly, where the    where it reads the file
//                                             frame is the screen
//   PNG     libspng (libspng-dev)             exactly               every file it reads
//           stb_image                         exactly               where it reads the file
//   JPEG    libjpeg-turbo's TurboJPEG         exactly, fast flags   every file: its warnings say
//           (libturbojpeg0-dev)                                     whether the data ran out
//           stb_image                         within a tolerance:   valid variants
//                                             its transform differs
//   PCX     none: stb_image, giflib and libspng have no PCX reader (Pillow
//           has one, but is no library a C++ test links), so the PCX tests
//           hold the decoder to twins of each picture in other formats and to
//           the image library where it reads the variant right
//
// stb_image fills what a cut file lacks and checks no CRC, so where the
// decoders refuse a file as cut short or damaged its verdict is not asked;
// the TGA and BMP variants it reads otherwise (a picture stored right to left,
// 5-bit samples widened by repeating their high bits, ...) are named, each with
// why, in independent_readers_test.cpp. libspng takes a few damaged PNGs that
// libpng refuses (an IDAT CRC, a missing IEND), which stay refused.
//
// The image library stays the oracle only where none of these reads the
// variant the way the program has always read it: a PNG's gamma correction
// (stb_image and libspng leave the samples as stored), colours of GIF indices
// past the colour table, and the PNG refusals (libpng's, through it).
//
// libspng, giflib and TurboJPEG are not cross-built for Windows. There the
// comparison with TurboJPEG is skipped (the test says so), the GIF tests
// compare verdicts only (only giflib tells which pixels have no colour), and
// the PNG, TGA and BMP tests compare with stb_image alone.
//
// Each gives 0xAARRGGBB words, bottom row first, as the decoders do; nullopt
// when the reader refuses the file.

// stb_image, 4 channels. A GIF is its first frame on the logical screen.
std::optional<PixelImage> ReadWithStb(std::span<const std::uint8_t> file);

// Whether the readers below are built into this test program: the Windows
// build has stb_image (one header) but none of the three libraries.
bool HaveLibraryReaders();

// libspng with its default checks, RGBA at 8 bits, the tRNS chunk applied and
// no gamma correction.
std::optional<PixelImage> ReadWithSpng(std::span<const std::uint8_t> file);

// giflib: the whole file slurped, its first image at its own size, in its own
// colour table or else the global one, the graphic control's transparent index
// as alpha 0. `pastTable` counts the pixels whose index has no colour.
std::optional<PixelImage> ReadWithGiflib(std::span<const std::uint8_t> file, std::size_t* pastTable = nullptr);

// TurboJPEG with the fast transform and plain upsampling; CMYK as Adobe writes
// it (inverted), each colour times black over 255. A file the library warns
// about is read all the same, its first and last warnings in `warning`; for a
// file it refuses, its message goes to `refusal`.
struct TurboJpegReading {
  PixelImage image;
  std::string warning;
};
std::optional<TurboJpegReading> ReadWithTurboJpeg(std::span<const std::uint8_t> file, std::string* refusal = nullptr);

}  // namespace morvex::testing
