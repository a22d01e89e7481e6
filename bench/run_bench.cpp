// Whole runs of the built program over generated folders, with a ready table:
// throughput, the share of the run that is the program's own decoding, start-up,
// growth with the number of images, and the peak resident set.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "child_run.h"
#include "measure.h"
#include "opaque_sink.h"
#include "palette_shapes.h"
#include "platform/memory_reuse.h"
#include "platform/native_file_system.h"
#include "sections.h"
#include "run/conversion_loop.h"
#include "run/thread_count.h"
#include "color/color_table_build.h"
#include "image/image_loader.h"
#include "color/sample_palettes.h"
#include "wal/wal_writer.h"

namespace morvex::bench {
namespace {

constexpr int kImages = 200;
constexpr int kSide = 256;
constexpr int kLargeSide = 4096;

struct Measured {
  double seconds = 0;     // median wall time
  double decoding = 0;    // median of the same files' LoadImage in this process
  double processors = 0;  // median of each run's processor time over its wall time
  double stolen = 0;      // median of each run's steal time over its wall time, in processors
  double peakBytes = 0;   // highest of the runs
  // Exit status of the last run only; an earlier run's status is overwritten.
  int status = -1;
};

// Runs over the first `count` of `files`, each after the program's LoadImage of
// those files here, with the program's heap settings, so that both see the same
// load of the machine: what is left of a run is its conversions, writes and the
// rest.
Measured Runs(int runs, const std::vector<std::string>& arguments, const std::string& folder,
              const std::vector<std::string>& files, std::size_t count, unsigned threads = 1) {
  std::vector<double> times, decodings, processors, stolen;
  Measured m;
  NativeFileSystem native;
  for (int i = 0; i < runs; ++i) {
    KeepFreedMemoryForReuse();
    const auto start = Clock::now();
    for (std::size_t k = 0; k < count; ++k) {
      PixelImage image;
      if (LoadImage(native, image, files[k]) != ImageResult::kLoaded)
        std::fprintf(stderr, "%s: not loaded\n", files[k].c_str());
    }
    decodings.push_back(SecondsSince(start));
    UseFreshPages();
    RemoveTextures(folder);
    const ChildRun run = RunProgram(arguments, folder, threads);
    times.push_back(run.seconds);
    processors.push_back(run.cpuSeconds / run.seconds);
    stolen.push_back(run.stolenSeconds / run.seconds);
    m.peakBytes = std::max(m.peakBytes, run.peakBytes);
    m.status = run.status;
  }
  m.seconds = MedianOf(times);
  m.decoding = MedianOf(decodings);
  m.processors = MedianOf(processors);
  m.stolen = MedianOf(stolen);
  return m;
}

std::string Name(int i) {
  char name[32];
  // Zero padding keeps the names equally long and in numeric order: 7 gives tex007.png.
  std::snprintf(name, sizeof name, "tex%03d.png", i);
  return name;
}

// The memory budget: the table, twice the largest image's pixels, 8 MiB.
double MemoryLimit(int side) { return 16 * kMiB + 2.0 * side * side * 4 + 8 * kMiB; }

}  // namespace

void RunSection() {
  ScratchFolder scratch;
  const std::string root = scratch.path();
  WriteGamePalette(root);

  const std::vector<int> counts = {0, 1, 10, 100, kImages};
  std::vector<std::string> sources;
  std::filesystem::create_directory(root + "all");
  for (int i = 0; i < kImages; ++i) {
    sources.push_back(root + "all/" + Name(i));
    SaveTexture(sources.back(), kSide, static_cast<std::uint32_t>(i));
  }
  for (const int n : counts) {
    if (n == kImages) continue;
    const std::string folder = root + std::to_string(n);
    std::filesystem::create_directory(folder);
    for (int i = 0; i < n; ++i)
      std::filesystem::create_hard_link(sources[static_cast<std::size_t>(i)], folder + "/" + Name(i));
  }
  const auto folderOf = [&](int n) { return root + (n == kImages ? std::string("all") : std::to_string(n)); };
  const auto arguments = [&](const std::string& folder) {
    return std::vector<std::string>{"-PALette", root + "game.act", "-LookUp", root + "game.dat", "-Folder", folder};
  };

  const double ownResident = ResidentBytes();
  std::vector<Measured> runs;
  std::vector<double> decodes;
  for (const int n : counts) {
    // Start-up varies by a few milliseconds from run to run: more runs where it is all there is.
    const int times = n <= 1 ? 21 : n <= 10 ? 11 : 7;
    runs.push_back(Runs(times, arguments(folderOf(n)), folderOf(n), sources, static_cast<std::size_t>(n)));
    decodes.push_back(runs.back().decoding);
  }
  const double startUp = runs[0].seconds;

  PrintHeading("Whole runs of the program, 256x256 PNGs, ready table",
               {"run", "per image*", "LoadImage", "in LoadImage", "outside", "peak RSS", "status"});
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const Measured& m = runs[i];
    if (counts[i] == 0) {
      PrintRow("empty folder (start-up)",
               {Time(m.seconds), "", "", "", "", MiB(m.peakBytes), std::to_string(m.status)});
      continue;
    }
    const double n = counts[i];
    const double work = m.seconds - startUp;
    const bool measurable = work > decodes[i];
    PrintRow(std::to_string(counts[i]) + (counts[i] == 1 ? " image" : " images"),
             {Time(m.seconds), measurable ? Time(work / n) : "(noise)", Time(decodes[i] / n),
              measurable ? Percent(decodes[i] / work) : "", measurable ? Percent(1 - decodes[i] / work) : "",
              MiB(m.peakBytes), std::to_string(m.status)});
  }
  PrintNote("* (run - start-up) / images; start-up is a run over an empty folder (exit status 5)");

  // Least squares over the runs with images: run = fixed + images * each.
  double sn = 0, st = 0, snn = 0, snt = 0, points = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    const double n = counts[i];
    sn += n;
    st += runs[i].seconds;
    snn += n * n;
    snt += n * runs[i].seconds;
    ++points;
  }
  const double each = (points * snt - sn * st) / (points * snn - sn * sn);
  const double fixed = (st - each * sn) / points;
  PrintNote("linear fit over 1, 10, 100, 200 images: run = " + Time(fixed) + " + images x " + Time(each));

  const Measured& all = runs.back();
  const double share = decodes.back() / (all.seconds - startUp);
  PrintHeading("Targets of the whole run", {"figure", "target", ""});
  PrintRow("start-up (library, palette, table load)", {Time(startUp), "< 30 ms", Verdict(startUp < 0.030)});
  PrintRow("images per second (200 images, whole run)", {std::to_string(static_cast<int>(kImages / all.seconds))});
  PrintRow("time after start-up in LoadImage (200 images)", {Percent(share), ">= 90 %", Verdict(share >= 0.9)});
  PrintRow("peak RSS, 1 image", {MiB(runs[1].peakBytes)});
  PrintRow("peak RSS, 200 images",
           {MiB(all.peakBytes), "<= " + MiB(MemoryLimit(kSide)), Verdict(all.peakBytes <= MemoryLimit(kSide))});

  const std::string large = root + "large";
  std::filesystem::create_directory(large);
  SaveTexture(large + "/large.png", kLargeSide, 1);
  const Measured big = Runs(3, arguments(large), large, {large + "/large.png"}, 1);
  const double bigDecode = big.decoding;
  PrintRow("peak RSS, one 4096x4096 image", {MiB(big.peakBytes), "<= " + MiB(MemoryLimit(kLargeSide)),
                                             Verdict(big.peakBytes <= MemoryLimit(kLargeSide))});
  PrintRow("that run / its LoadImage alone",
           {Ratio(big.seconds / bigDecode) + " (" + Time(big.seconds) + " / " + Time(bigDecode) + ")"});
  PrintNote("this process held " + MiB(ownResident) +
            " of anonymous memory at the forks, the floor of every child's peak");
}

}  // namespace morvex::bench

namespace morvex::bench {
namespace {

constexpr int kThreadImages = 400;
constexpr int kLargeImages = 40;
constexpr int kLargeImageSide = 1024;
constexpr double kMemoryAllowance = 48 * kMiB;  // all threads against one, 256 x 256 textures

double PillowRun(int runs, const std::string& python, const std::string& act, const std::string& folder) {
  const Launch launch = PillowLaunch(python, act, folder);
  // The first callable prepares each run by clearing the folder, and the second is the one whose
  // time counts. A failing script is reported, but its time still enters the median.
  return Median(
      runs, [&] { RemoveTextures(folder); },
      [&] {
        if (RunChild(launch).status != 0) std::printf("the Pillow script failed\n");
      });
}

// What the mip levels of one image cost with a palette set up as given.
double LevelsTime(const PixelImage& image, const Palette& palette) {
  // Declared outside the timed callable, so the same buffer serves all 15 runs instead of a new
  // one being created for each.
  std::vector<std::uint8_t> bytes;
  return Median(15, [&] {
    BuildWal(image, "bench", "", palette, 0, bytes);
    Consume(bytes.data(), bytes.size());
  });
}

}  // namespace

// Compares one thread with many on three folders, then reuses those results for the memory,
// processor and Pillow tables. The last table works in this process and finds after how many
// images a table built for the run has repaid its cost.
void ThreadSection() {
  ScratchFolder scratch;
  const std::string root = scratch.path();
  WriteGamePalette(root);
  const Palette palette = PaletteOf(samples::GameLikePalette());
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned threads = ThreadCount("", cores);
  // The cap takes over at 10 processors: 4 processors ask for 2.4x, 10 or more for 6x.
  const double speedTarget = std::min(6.0, 0.6 * cores);
  const auto arguments = [&](const std::string& folder) {
    return std::vector<std::string>{"-PALette", root + "game.act", "-LookUp", root + "game.dat", "-Folder", folder};
  };

  // One folder to time, with the files in it and the number of runs. The first setting must stay
  // the 256 x 256 one, since the targets, the memory row, the Pillow comparison and the level
  // timings all use index 0.
  struct Setting {
    std::string name;
    std::string folder;
    std::vector<std::string> files;
    int runs;
  };
  std::vector<Setting> settings;
  settings.push_back({std::to_string(kThreadImages) + " x 256x256 (PNG, TGA, JPEG)", root + "small",
                      TextureFolder(root + "small", kThreadImages, 256), 5});
  settings.push_back({std::to_string(kLargeImages) + " x 1024x1024 (PNG, TGA, JPEG)", root + "large",
                      TextureFolder(root + "large", kLargeImages, kLargeImageSide), 3});
  settings.push_back({"1 x 4096x4096 (PNG)", root + "huge", TextureFolder(root + "huge", 1, 4096), 3});

  const std::string all = std::to_string(threads) + " threads";
  PrintHeading(
      "Whole runs, " + all + " against MORVEX_THREADS=1, ready table",
      {"1 thread", all, "speed-up", "target", "", "peak RSS 1", "peak RSS " + std::to_string(threads), "more"});
  std::vector<Measured> many;
  for (const Setting& s : settings) {
    const Measured one = Runs(s.runs, arguments(s.folder), s.folder, s.files, s.files.size(), 1);
    // The thread argument 1 above is the single-threaded run; 0 here is the run that the headings
    // label with the full thread count. Results are appended in the order of the settings, so
    // many[i] belongs to settings[i].
    many.push_back(Runs(s.runs, arguments(s.folder), s.folder, s.files, s.files.size(), 0));
    const double speedUp = one.seconds / many.back().seconds;
    // Tests for the first setting, the only one with a speed-up target; it relies on the result
    // having been appended already.
    const bool small = many.size() == 1;
    const double more = many.back().peakBytes - one.peakBytes;
    PrintRow(s.name,
             {Time(one.seconds), Time(many.back().seconds), Ratio(speedUp), small ? ">= " + Ratio(speedTarget) : "",
              small ? Verdict(speedUp >= speedTarget) : "", MiB(one.peakBytes), MiB(many.back().peakBytes), MiB(more)});
  }
  // The baseline is one further single-threaded run over the same folder. Its count of 0 and empty
  // file list skip the decoding in this process, because only the peak is wanted.
  const double extra =
      many[0].peakBytes - Runs(1, arguments(settings[0].folder), settings[0].folder, {}, 0, 1).peakBytes;
  PrintRow("peak RSS, all threads over one thread (256x256)",
           {"", MiB(extra), "", "<= +" + MiB(kMemoryAllowance), Verdict(extra <= kMemoryAllowance)});
  PrintNote(std::to_string(cores) + " logical processors; target speed-up min(6, 0.6 x processors)");

  // What the speed-up could be: on a shared virtual machine the host may run
  // other guests on the processors this one shows, and then no thread count helps.
  PrintHeading("Processors the runs with " + all + " had (processor time / wall time)",
               {"used", "taken by host", "free"});
  const auto processors = [](double count) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", count);
    return std::string(text);
  };
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const Measured& m = many[i];
    // The rest is what neither the program nor the host took: of 8 processors, 6.5 used and 0.7
    // taken leave 0.8.
    PrintRow(settings[i].name,
             {processors(m.processors), processors(m.stolen), processors(cores - m.processors - m.stolen)});
  }
  PrintNote(
      "\"taken by host\": the whole machine's steal time during the run, the time its processors were "
      "ready but the host ran other work; \"free\": the rest, idle or used by other processes here");

  const std::string python = PillowPython();
  if (python.empty()) {
    PrintNote("no Python with Pillow (Debian: python3-pil): the Pillow comparison is left out");
  } else {
    const double pillow = PillowRun(3, python, root + "game.act", settings[0].folder);
    const double ratio = pillow / many[0].seconds;
    // Proportional up to 15 processors and constant beyond: 4 processors ask for 3.2x, 15 or more
    // for 12x.
    const double target = 12.0 * std::min(cores, 15u) / 15;
    PrintHeading("Against a Pillow script doing the whole job (one process)", {"Pillow", all, "ratio", "target", ""});
    PrintRow(settings[0].name,
             {Time(pillow), Time(many[0].seconds), Ratio(ratio), ">= " + Ratio(target), Verdict(ratio >= target)});
    PrintNote("target 12x on 15 processors, scaled down on fewer");
  }

  // Where the table that a run without -LookUp builds for itself pays for its
  // build: each image's levels are that much faster with it than with the grid.
  NativeFileSystem files;
  PixelImage image;
  // Without a decoded image there are no levels to time. The table below is the last of this
  // section, so returning loses nothing else.
  if (LoadImage(files, image, settings[0].files[0]) != ImageResult::kLoaded) return;
  PrintHeading("The table a run builds for itself (no -LookUp), 256x256 textures",
               {"build", "levels, grid", "levels, table", "pays from", "kTablePaysFrom"});
  for (const PaletteShape& shape : PaletteShapes()) {
    if (shape.name != "random" && !shape.name.starts_with("game-like") && shape.name != "grey ramp") continue;
    const Palette searched = PaletteOf(shape.colors);
    // Two separate palettes, because building the table changes the palette it is stored in: the
    // first keeps only its grid, so each of the two level timings measures its own way of
    // searching.
    Palette tabled = PaletteOf(shape.colors);
    // Besides giving the build time, this leaves the finished table in the palette, so it must
    // come before the levels are timed with it.
    const double build = Median(5, [&] { BuildColorTable(tabled, false, tabled.table, threads); });
    const double grid = LevelsTime(image, searched);
    const double table = LevelsTime(image, tabled);
    // The threads share both the build and the images, so the break-even does not depend on their number.
    const double singleBuild = Median(3, [&] { BuildColorTable(tabled, false, tabled.table, 1); });
    // The break-even is the single-threaded build divided by the time saved per image, rounded to
    // the nearest whole image: a build of 60 ms, with levels at 1.5 ms by grid and 0.5 ms by
    // table, pays from 60 images. The last column shows the program's own threshold beside it.
    PrintRow(shape.name + " (" + std::to_string(threads) + " threads / 1)",
             {Time(build) + " / " + Time(singleBuild), Time(grid), Time(table),
              std::to_string(static_cast<int>(singleBuild / (grid - table) + 0.5)) + " images",
              std::to_string(kTablePaysFrom)});
  }
}

}  // namespace morvex::bench
