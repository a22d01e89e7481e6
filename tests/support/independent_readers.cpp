/*
 * Decodes one file per call with stb_image, libspng, giflib or TurboJPEG and brings the result
 * into a common PixelImage, so that pixels from different libraries can be compared word for word.
 * The stb_image and libspng readers get top-down RGBA and share one helper that flips and repacks
 * it; the giflib reader flips while looking up colours, and the TurboJPEG reader asks for
 * bottom-up rows. On Windows the last three are stubs that read nothing. Library state is created
 * and released inside each call, so no reading depends on an earlier one.
 */
#include "support/independent_readers.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#if !defined(_WIN32)
#include <gif_lib.h>
#include <spng.h>
#include <turbojpeg.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>
#endif

#include <stb_image.h>

namespace morvex::testing {
namespace {

// Each argument must be at most 255, or it spills into the channel above. Word(255, 1, 2, 3) gives
// 0xFF010203.
std::uint32_t Word(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Rows of RGBA bytes, top row first, as most readers give them.
PixelImage FromTopDownRgba(const std::uint8_t* rgba, std::size_t width, std::size_t height) {
  PixelImage image;
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  image.pixels.resize(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    // Picture row y comes from source row height - 1 - y: with a height of 3, row 0 is read from
    // source row 2, which starts 2 * width * 4 bytes in.
    const std::uint8_t* row = rgba + (height - 1 - y) * width * 4;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t* p = row + 4 * x;
      image.pixels[y * width + x] = Word(p[3], p[0], p[1], p[2]);
    }
  }
  return image;
}

}  // namespace

std::optional<PixelImage> ReadWithStb(std::span<const std::uint8_t> file) {
  int width = 0, height = 0, channels = 0;
  // STBI_rgb_alpha forces four bytes per pixel whatever the file stores, which is what the row
  // arithmetic in FromTopDownRgba relies on; `channels` only receives the file's own count.
  stbi_uc* rgba =
      stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, STBI_rgb_alpha);
  if (rgba == nullptr) return std::nullopt;
  PixelImage image = FromTopDownRgba(rgba, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
  // The buffer belongs to stb_image and goes back through its own free function, after the pixels
  // have been copied out.
  stbi_image_free(rgba);
  return image;
}

#if defined(_WIN32)

bool HaveLibraryReaders() { return false; }
std::optional<PixelImage> ReadWithSpng(std::span<const std::uint8_t>) { return std::nullopt; }
std::optional<PixelImage> ReadWithGiflib(std::span<const std::uint8_t>, std::size_t*) { return std::nullopt; }
std::optional<TurboJpegReading> ReadWithTurboJpeg(std::span<const std::uint8_t>, std::string*) { return std::nullopt; }

#else

bool HaveLibraryReaders() { return true; }

std::optional<PixelImage> ReadWithSpng(std::span<const std::uint8_t> file) {
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
  // The context reads from the caller's bytes and keeps no copy, so `file` has to stay valid until
  // the decoding is done.
  if (context == nullptr || spng_set_png_buffer(context.get(), file.data(), file.size()) != 0) return std::nullopt;
  spng_ihdr header{};
  std::size_t size = 0;
  if (spng_get_ihdr(context.get(), &header) != 0 ||
      spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
    return std::nullopt;
  }
  // The size was asked for in the same format as the decoding below uses: a 2 by 3 picture in
  // RGBA8 needs 24 bytes.
  std::vector<std::uint8_t> rgba(size);
  if (spng_decode_image(context.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return std::nullopt;
  return FromTopDownRgba(rgba.data(), header.width, header.height);
}

namespace {

// The place reached in a file held in memory. `position` never passes the end, because
// ReadGifBytes advances it only by what it copied.
struct MemoryInput {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// Called by giflib for each piece it wants. Near the end it returns fewer bytes than asked, which
// giflib takes as a failed read: with 10 bytes left and 16 asked for it gives 10, and after that
// 0.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t left = input->bytes.size() - input->position;
  const std::size_t taken = std::min(left, static_cast<std::size_t>(count));
  std::memcpy(out, input->bytes.data() + input->position, taken);
  input->position += taken;
  return static_cast<int>(taken);
}

// DGifCloseFile wants somewhere to put an error, so it cannot serve as the deleter itself.
void CloseGif(GifFileType* gif) {
  int error = 0;
  DGifCloseFile(gif, &error);
}

}  // namespace

std::optional<PixelImage> ReadWithGiflib(std::span<const std::uint8_t> file, std::size_t* pastTable) {
  MemoryInput input{file};
  int error = 0;
  // `input` is declared before `gif` and so outlives it; giflib holds its address as UserData.
  const std::unique_ptr<GifFileType, decltype(&CloseGif)> gif(DGifOpen(&input, ReadGifBytes, &error), CloseGif);
  // The slurp goes through all frames, so a later frame that giflib cannot read refuses the file
  // although only the first is used.
  if (gif == nullptr || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) return std::nullopt;
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* map = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
  GraphicsControlBlock control{};
  // Without a graphic control block the call below fills nothing in. Starting from
  // NO_TRANSPARENT_COLOR, which no index equals, keeps a zeroed field from making index 0
  // transparent.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  static_cast<void>(DGifSavedExtensionToGCB(gif.get(), 0, &control));
  const auto width = static_cast<std::size_t>(frame.ImageDesc.Width);
  const auto height = static_cast<std::size_t>(frame.ImageDesc.Height);
  if (width == 0 || height == 0 || frame.RasterBits == nullptr) return std::nullopt;
  PixelImage image;
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  image.pixels.resize(width * height);
  std::size_t past = 0;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const int index = frame.RasterBits[y * width + x];
      const std::uint32_t alpha = index == control.TransparentColor ? 0 : 255;
      std::uint32_t word = alpha << 24;
      if (map != nullptr && index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        word = Word(alpha, c.Red, c.Green, c.Blue);
      } else {
        // An index without a colour stays black but keeps its alpha: with 4 colours, index 5 gives
        // 0xFF000000, or 0 if 5 is the transparent index. With no colour table at all, every pixel
        // is counted here.
        ++past;
      }
      image.pixels[(height - 1 - y) * width + x] = word;
    }
  }
  // Written only on success; after a refusal the caller's count is as it was.
  if (pastTable != nullptr) *pastTable = past;
  return image;
}

namespace {

// Whether `message` is `pattern` with each of its conversions (%d, %02x, ...)
// filled by a word.
bool FitsPattern(const char* pattern, const char* message) {
  // Literal characters must agree one by one; a message that ends early fails on its terminator,
  // before the pointer can step past it. A "%u" accepts "12" and a "0x%02x" accepts "0xd9".
  while (*pattern != '\0') {
    if (*pattern != '%') {
      if (*pattern++ != *message++) return false;
      continue;
    }
    while (*pattern != '\0' && std::strchr("dux", *pattern) == nullptr) ++pattern;
    if (*pattern != '\0') ++pattern;
    // A conversion needs at least one letter or digit, so a negative number does not fit. The run
    // below is greedy: a pattern with a letter or digit straight after a conversion would never
    // fit.
    if (std::isalnum(static_cast<unsigned char>(*message)) == 0) return false;
    while (std::isalnum(static_cast<unsigned char>(*message)) != 0) ++message;
  }
  return *message == '\0';
}

// TurboJPEG counts an error as a warning when a warning came before it in the
// same call, so its last message tells which one stopped it. (The one about
// arithmetic coding has a code only where the headers are built with it.)
bool IsWarning(const char* message) {
  if (std::strcmp(message, "Corrupt JPEG data: bad arithmetic code") == 0) return true;
  // jpeg_std_error fills in the message table, which the warning codes index, so no decompressor
  // has to be set up.
  jpeg_error_mgr manager{};
  jpeg_std_error(&manager);
  for (const int code :
       {JWRN_ADOBE_XFORM, JWRN_BOGUS_PROGRESSION, JWRN_EXTRANEOUS_DATA, JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE,
        JWRN_JFIF_MAJOR, JWRN_JPEG_EOF, JWRN_MUST_RESYNC, JWRN_NOT_SEQUENTIAL, JWRN_TOO_MUCH_DATA, JWRN_BOGUS_ICC}) {
    if (FitsPattern(manager.jpeg_message_table[code], message)) return true;
  }
  return false;
}

}  // namespace

std::optional<TurboJpegReading> ReadWithTurboJpeg(std::span<const std::uint8_t> file, std::string* refusal) {
  const std::unique_ptr<void, decltype(&tjDestroy)> handle(tjInitDecompress(), tjDestroy);
  if (handle == nullptr) return std::nullopt;
  const auto refuse = [&]() -> std::optional<TurboJpegReading> {
    // The message is kept in the handle, so it is copied before the return destroys the handle.
    if (refusal != nullptr) *refusal = tjGetErrorStr2(handle.get());
    return std::nullopt;
  };
  auto* bytes = const_cast<unsigned char*>(file.data());  // only read
  const auto length = static_cast<unsigned long>(file.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // A warning in the markers before the frame fails the header call, its
  // fields set all the same; the passes below meet it again.
  if (tjDecompressHeader3(handle.get(), bytes, length, &width, &height, &subsampling, &colorspace) != 0 &&
      (tjGetErrorCode(handle.get()) != TJERR_WARNING || !IsWarning(tjGetErrorStr2(handle.get())) || width <= 0)) {
    return refuse();
  }
  // TurboJPEG does not convert CMYK to RGB, so these files are decoded as CMYK and the colours are
  // worked out at the end. YCCK comes out as CMYK too.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // Both output formats take four bytes per pixel, and the pitch of 0 passed below means rows
  // without gaps.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const int flags = TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE | TJFLAG_BOTTOMUP;
  const int format = cmyk ? TJPF_CMYK : TJPF_BGRA;
  TurboJpegReading reading;
  // The library keeps its last message: a pass that stops at the first
  // warning tells that one too.
  if (tjDecompress2(handle.get(), bytes, length, out.data(), width, 0, height, format, flags | TJFLAG_STOPONWARNING) !=
      0) {
    // A warning stops this pass, perhaps with half a picture in `out`; the next pass decodes the
    // whole file again over it.
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING) return refuse();
    reading.warning = tjGetErrorStr2(handle.get());
  }
  if (tjDecompress2(handle.get(), bytes, length, out.data(), width, 0, height, format, flags) != 0) {
    // This pass carries on after warnings, so a warning code may hide a later error. IsWarning
    // looks at the last message to tell the two apart.
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING || !IsWarning(tjGetErrorStr2(handle.get()))) return refuse();
    // A file with a single warning has it here twice, once from each pass.
    reading.warning += std::string("; ") + tjGetErrorStr2(handle.get());
  }
  PixelImage& image = reading.image;
  image.width = width;
  image.height = height;
  image.pixels.resize(out.size() / 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t* p = &out[4 * i];
    if (cmyk) {
      const std::uint32_t k = p[3];
      // The samples are inverted, so a `k` of 255 leaves the colour as it is and 0 gives black.
      // The division rounds down: 128 * 200 / 255 is 100.
      image.pixels[i] = Word(255, k * p[0] / 255, k * p[1] / 255, k * p[2] / 255);
    } else {
      image.pixels[i] = Word(255, p[2], p[1], p[0]);
    }
  }
  return reading;
}

#endif

}  // namespace morvex::testing
