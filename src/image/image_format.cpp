/*
 * Runs the formats' content checks one after another; the first match decides which decoder
 * LoadImage calls.
 */
#include "image/image_format.h"

#include "formats/bitmap_file.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/pcx_file.h"
#include "formats/png_file.h"
#include "formats/targa_file.h"

namespace morvex {

std::optional<ImageKind> IdentifyImage(std::span<const std::uint8_t> file) {
  if (LooksLikeBitmap(file)) return ImageKind::kBitmap;
  if (LooksLikeJpeg(file)) return ImageKind::kJpeg;
  if (LooksLikePcx(file)) return ImageKind::kPcx;
  if (LooksLikePng(file)) return ImageKind::kPng;
  // GIF is tested only after this check fails, so loosening it could send GIF files to the Targa
  // decoder.
  if (LooksLikeTarga(file)) return ImageKind::kTarga;
  if (LooksLikeGif(file)) return ImageKind::kGif;
  return std::nullopt;
}

}  // namespace morvex
