// One image end to end: loading, mip levels, colour lookups and the write, with
// and without a table, each next to the image library's decoding of the file.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_files.h"
#include "measure.h"
#include "opaque_sink.h"
#include "palette_shapes.h"
#include "platform/native_file_system.h"
#include "sections.h"
#include "color/color_table_build.h"
#include "image/image_loader.h"
#include "color/sample_palettes.h"
#include "wal/wal_writer.h"

namespace morvex::bench {
namespace {

// `palette` is a reference, so the palettes must outlive the settings; ImageSection keeps both as
// locals for the whole section.
struct Setting {
  const char* name;
  const Palette& palette;
  double target;  // the largest conversion / decoding ratio allowed
  const char* targetText;
};

enum class Picture { kTexture, kGradient };

// What the conversion loop does for one image once it is loaded.
void ConvertImage(Console& console, FileSystem& files, const PixelImage& image, const std::string& path,
                  const Palette& palette) {
  WalTexture texture;
  // Nothing is written unless the texture is ready, and the result of the store is dropped, as
  // only the time matters here.
  if (PrepareWal(files, image, path, palette, 0, texture) == WalResult::kReady) {
    static_cast<void>(StoreWal(console, files, texture));
  }
}

// The source picture is saved once, untimed, and every row is then timed against decoding that
// same file. The rows build on each other: the load fills `image` for the conversions, and the mip
// level row fills `bytes` for the write row.
void ImageRows(int side, Picture picture, const std::vector<Setting>& settings, const std::string& folder) {
  NativeFileSystem files;
  SilentConsole console;
  const std::string name = std::to_string(side) + (picture == Picture::kTexture ? "-texture" : "-gradient");
  const std::string source = folder + name + ".png";
  const std::string output = folder + name + ".wal";
  if (picture == Picture::kTexture) {
    SaveTexture(source, side, 3);
  } else {
    SaveGradientPng(source, side);
  }
  const auto decode = [&] { DecodeOnly(source); };
  // MedianPair runs this untimed before the measured side only. In the first run there may be no
  // file yet, and the failed unlink is ignored.
  const auto removeOutput = [&] { ::unlink(output.c_str()); };
  // A side of 1024 has 16 times the pixels of 256, so it gets fewer runs. Both counts are odd, so
  // the median is a true middle sample.
  const int runs = side <= 256 ? 41 : 9;

  // Filled by the timed loads below and still holding the last one when the conversions start;
  // they must stay after it.
  PixelImage image;
  const Pair load = MedianPair(
      runs, [] {}, decode, [&] { static_cast<void>(LoadImage(files, image, source)); });
  const std::string size = std::to_string(side) + "x" + std::to_string(side);
  const std::string kind = picture == Picture::kTexture ? "texture" : "smooth gradient";
  PrintHeading(size + " PNG, " + kind + " (" + std::to_string(std::filesystem::file_size(source) / 1024) + " KiB)",
               {"time", "decoding", "time/decoding", "target", ""});
  PrintRow("decoding alone (identify, load, free)", {Time(load.reference)});
  PrintRow("LoadImage (decoding, 32-bit pixels)",
           {Time(load.measured), Time(load.reference), Ratio(load.measured / load.reference)});
  for (const Setting& s : settings) {
    const Pair convert =
        MedianPair(runs, removeOutput, decode, [&] { ConvertImage(console, files, image, output, s.palette); });
    // A conversion of 2 ms against 8 ms of decoding gives 0.25, which meets a target of 1/3; a
    // ratio equal to the target counts as missed.
    const double ratio = convert.measured / convert.reference;
    PrintRow(std::string("conversion ") + s.name + " (mips, lookups, write)",
             {Time(convert.measured), Time(convert.reference), Ratio(ratio), s.targetText, Verdict(ratio < s.target)});

    // Lives outside the timed work because the write row below needs the texture that the last run
    // leaves in it.
    std::vector<std::uint8_t> bytes;
    const Pair levels = MedianPair(
        runs, [] {}, decode,
        [&] {
          BuildWal(image, "bench", "", s.palette, 0, bytes);
          Consume(bytes.data(), bytes.size());
        });
    PrintRow("  of which mips and lookups",
             {Time(levels.measured), Time(levels.reference), Ratio(levels.measured / levels.reference)});
    const Pair write = MedianPair(runs, removeOutput, decode, [&] { WriteFileAtomically(files, output, bytes); });
    PrintRow("  of which the write (temporary file, rename)",
             {Time(write.measured), Time(write.reference), Ratio(write.measured / write.reference)});

    // The image is a local of the timed work, so each run also pays for allocating and freeing its
    // pixels, unlike the conversion row, which reuses `image`.
    const Pair whole = MedianPair(runs, removeOutput, decode, [&] {
      PixelImage loaded;
      static_cast<void>(LoadImage(files, loaded, source));
      ConvertImage(console, files, loaded, output, s.palette);
    });
    PrintRow(std::string("end to end ") + s.name + " (load + conversion)",
             {Time(whole.measured), Time(whole.reference), Ratio(whole.measured / whole.reference)});
  }
}

}  // namespace

void ImageSection() {
  ScratchFolder folder;
  const Palette searched = PaletteOf(samples::GameLikePalette());
  Palette tabled = searched;
  // Copied before the table is built, so that the build fills only the copy's table and `searched`
  // stays as it was.
  BuildColorTable(tabled, false, tabled.table);
  // The number decides the verdict and the text is only printed, so the two must be changed
  // together.
  const std::vector<Setting> settings = {{"with a table", tabled, 1.0 / 3, "< 1/3"},
                                         {"without a table", searched, 1.0, "< 1"}};
  ImageRows(256, Picture::kTexture, settings, folder.path());
  ImageRows(256, Picture::kGradient, settings, folder.path());
  ImageRows(1024, Picture::kTexture, settings, folder.path());
  PrintNote("game-like palette; the output file is removed before each write, as the overwrite guard does");
  PrintNote("a texture: smooth shading with grain, as painted and photographed textures have");
}

}  // namespace morvex::bench
