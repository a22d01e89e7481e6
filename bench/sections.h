#pragma once

namespace morvex::bench {

// Each section prints one table of figures, each next to its reference.

// The floor of any 24-bit table: a fresh 16 MiB buffer, filled once.
double FreshFill();

void TableSection(double fill);
void SearchSection();
void ImageSection();
void DecoderSection();
void TgaBmpPcxJpegSection();
// Files crafted for the most work per byte, next to ordinary ones of the same size.
void CraftedSection();
// The same for JPEG, GIF and PNG: each crafted file next to decoding the whole picture it claims.
void CraftedJpegGifPngSection();
// Whole runs with the program's own decoders: against Pillow, start-up, memory on two processors.
void DecoderRunSection();
void RunSection();
void ThreadSection();
void DurableSection();
// -Update over an up-to-date set beside a plain run.
void UpdateSection();
// The preview page of 2,000 textures: its size, its writing, Chromium's first screen.
void PreviewSection();

}  // namespace morvex::bench
