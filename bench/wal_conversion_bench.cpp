// What converting one image costs next to decoding it: the decoding of a PNG and
// a TGA by the image library, and the conversion (mip levels, colour lookups and
// the write) with and without a conversion table.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/console.h"
#include "platform/posix_file_system.h"
#include "texture/color_lookup.h"
#include "texture/image_library.h"
#include "texture/palette.h"
#include "texture/pixel_image.h"
#include "texture/wal_writer.h"

namespace morvex {
namespace {

// Times three stages separately: decoding a file, building and writing a texture, and building it
// in memory alone. They all use the one Run that Shared creates, with its scratch folder and two
// palettes that differ only in the lookup table. Each benchmark takes its picture's side from the
// registered argument and gets the file from Scratch before the timed loop, so drawing and saving
// the picture is never measured. This console discards output and answers a key request at once
// with end of input, so no run waits for a user.
class SilentConsole final : public Console {
 public:
  int Width() override { return 80; }
  bool IsTerminal() const override { return false; }
  int ReadKey() override { return kKeyEndOfInput; }
  void WaitKey() override {}

 protected:
  void Emit(std::string_view) override {}
  void EmitColor(int) override {}
  std::string_view RuleGlyph() const override { return "-"; }
};

// The images, saved once per size in a scratch folder that lives for the run.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvex-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards; an empty folder_ records that none was made.
    folder_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code overload reports a failed removal through ignored instead of throwing out of
    // a destructor.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  // A copy would delete the folder in its destructor while the other object still uses it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // A picture with smooth shading and some grain, as textures usually have.
  std::string Image(int side, FREE_IMAGE_FORMAT format) {
    const std::string path = folder_ + "/" + std::to_string(side) + (format == FIF_PNG ? ".png" : ".tga");
    // The benchmark library may call a function several times to settle its iteration count, so
    // each size and format is drawn only once.
    if (saved_.count(path) != 0) return path;
    FIBITMAP* bitmap = FreeImage_Allocate(side, side, 24);
    for (int y = 0; y < side; ++y) {
      BYTE* line = FreeImage_GetScanLine(bitmap, y);
      for (int x = 0; x < side; ++x) {
        // The unsigned product wraps at 32 bits and the shift keeps its top five, giving a
        // repeatable grain of 0 to 31: x = 1, y = 0 gives 2, and x = 0, y = 1 gives 4.
        const int grain = static_cast<int>((static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u) >> 27);
        line[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 255 / side + grain);
        // x + y reaches nearly twice the side, hence 127 and not 255: the last pixel at side 256
        // gives 510 * 127 / 256 = 253, which fits a byte.
        line[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>((x + y) * 127 / side);
        line[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(y * 255 / side - grain);
      }
    }
    FreeImage_Save(format, bitmap, path.c_str(), 0);
    FreeImage_Unload(bitmap);
    saved_[path] = true;
    return path;
  }
  std::string Output() const { return folder_ + "/out.wal"; }

 private:
  std::string folder_;
  std::map<std::string, bool> saved_;
};

struct Run {
  ImageLibrary library;
  PosixFileSystem files;
  SilentConsole console;
  Scratch scratch;
  Palette palette;
  Palette tabled;

  Run() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      // The multipliers are odd, so each channel runs through all 256 values once and no two
      // entries share a colour. Entry 3 gives 111, 17 and 159, or 0xFF6F119F.
      palette.colors.push_back(0xFF000000 | (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (i * 53 % 256));
    }
    // Copied before the table is filled, so both palettes have equal colours and palette itself
    // stays without a table.
    tabled = palette;
    // A table costs the same one read whatever it holds; building the real one
    // would only slow the start of the benchmark.
    tabled.table.resize(kTable24Size);
    // The product wraps at 32 bits and its top byte becomes the palette index, which scatters
    // neighbouring keys: 1 gives 158 and 2 gives 60.
    for (std::uint32_t k = 0; k < kTable24Size; ++k) tabled.table[k] = static_cast<std::uint8_t>(k * 2654435761u >> 24);
  }
};

Run& Shared() {
  // Built on the first call and destroyed at normal program exit, which is when the scratch folder
  // is removed.
  static Run run;
  return run;
}

void Decode(benchmark::State& state, FREE_IMAGE_FORMAT format) {
  Run& run = Shared();
  const std::string path = run.scratch.Image(static_cast<int>(state.range(0)), format);
  PixelImage image;
  for (auto _ : state) {
    if (LoadImage(run.files, image, path) != kImageLoaded) state.SkipWithError("image not loaded");
    benchmark::DoNotOptimize(image.pixels.data());
  }
}

void Convert(benchmark::State& state, bool withTable) {
  Run& run = Shared();
  PixelImage image;
  if (LoadImage(run.files, image, run.scratch.Image(static_cast<int>(state.range(0)), FIF_PNG)) != kImageLoaded) {
    state.SkipWithError("image not loaded");
    return;
  }
  const Palette& palette = withTable ? run.tabled : run.palette;
  for (auto _ : state) {
    std::string path = run.scratch.Output();
    if (WriteWal(run.console, run.files, image, path, palette, 0) != kWalWritten) state.SkipWithError("not written");
  }
}

// The conversion without the file: mip levels and colour lookups alone.
void BuildOnly(benchmark::State& state, bool withTable) {
  Run& run = Shared();
  PixelImage image;
  if (LoadImage(run.files, image, run.scratch.Image(static_cast<int>(state.range(0)), FIF_PNG)) != kImageLoaded) {
    state.SkipWithError("image not loaded");
    return;
  }
  // Kept outside the loop so that the buffer can carry its storage from one pass to the next.
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    BuildWal(image, "bench", "", withTable ? run.tabled : run.palette, 0, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_DecodePng(benchmark::State& state) { Decode(state, FIF_PNG); }
void BM_DecodeTga(benchmark::State& state) { Decode(state, FIF_TARGA); }
void BM_ConvertWithTable(benchmark::State& state) { Convert(state, true); }
void BM_ConvertWithoutTable(benchmark::State& state) { Convert(state, false); }
void BM_BuildWithTable(benchmark::State& state) { BuildOnly(state, true); }
void BM_BuildWithoutTable(benchmark::State& state) { BuildOnly(state, false); }

// The arguments are picture sides, read back through state.range(0); 1024 has sixteen times the
// pixels of 256.
BENCHMARK(BM_DecodePng)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTga)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithTable)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithoutTable)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWithTable)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWithoutTable)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvex
