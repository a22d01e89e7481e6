// Whole runs of the built program over generated folders, with a ready table:
// throughput, the share of the run that is decoding, start-up, growth with the
// number of images, and the peak resident set.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_files.h"
#include "measure.h"
#include "palette_shapes.h"
#include "sections.h"
#include "texture/color_table_build.h"
#include "texture/sample_palettes.h"

namespace morvex::bench {
namespace {

constexpr int kImages = 200;
constexpr int kSide = 256;
constexpr int kLargeSide = 4096;
constexpr double kMiB = 1024.0 * 1024.0;

struct ChildRun {
  double seconds = 0;
  double peakBytes = 0;  // the child's own peak resident set
  int status = -1;
};

// Runs the program in `folder` with no input and its output thrown away.
ChildRun RunProgram(const std::vector<std::string>& arguments, const std::string& folder) {
  ChildRun run;
  const auto start = Clock::now();
  // fork, not vfork or posix_spawn: the child's peak then starts from this
  // process's resident set at the fork, not from its highest ever.
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<std::string> copies = arguments;
    std::string binary = MORVEX_BINARY;
    std::vector<char*> argv{binary.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
    run.seconds = SecondsSince(start);
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

void RemoveTextures(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".wal") std::filesystem::remove(entry.path());
  }
}

struct Measured {
  double seconds = 0;    // median wall time
  double decoding = 0;   // median of the same files' decoding in this process
  double peakBytes = 0;  // highest of the runs
  int status = -1;
};

// Runs over the first `count` of `files`, each after the decoding of those
// files here, so that both see the same load of the machine.
Measured Runs(int runs, const std::vector<std::string>& arguments, const std::string& folder,
              const std::vector<std::string>& files, std::size_t count) {
  std::vector<double> times, decodings;
  Measured m;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    for (std::size_t k = 0; k < count; ++k) DecodeOnly(files[k]);
    decodings.push_back(SecondsSince(start));
    RemoveTextures(folder);
    const ChildRun run = RunProgram(arguments, folder);
    times.push_back(run.seconds);
    m.peakBytes = std::max(m.peakBytes, run.peakBytes);
    m.status = run.status;
  }
  m.seconds = MedianOf(times);
  m.decoding = MedianOf(decodings);
  return m;
}

std::string Name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "tex%03d.png", i);
  return name;
}

// The memory budget: the table, twice the largest image's pixels, 8 MiB.
double MemoryLimit(int side) { return 16 * kMiB + 2.0 * side * side * 4 + 8 * kMiB; }

}  // namespace

void RunSection() {
  ScratchFolder scratch;
  const std::string root = scratch.path();
  const Palette palette = PaletteOf(samples::GameLikePalette());
  std::vector<std::uint8_t> act;
  for (const std::uint32_t c : palette.colors) {
    for (const int shift : {16, 8, 0}) act.push_back(static_cast<std::uint8_t>(c >> shift));
  }
  WriteBytes(root + "game.act", act);
  ColorTable table;
  BuildColorTable(palette, false, table);
  WriteBytes(root + "game.dat", table);
  table = ColorTable();

  const std::vector<int> counts = {0, 1, 10, 100, kImages};
  std::vector<std::string> sources;
  std::filesystem::create_directory(root + "all");
  for (int i = 0; i < kImages; ++i) {
    sources.push_back(root + "all/" + Name(i));
    SaveTexturePng(sources.back(), kSide, static_cast<std::uint32_t>(i));
  }
  for (const int n : counts) {
    if (n == kImages) continue;
    const std::string folder = root + std::to_string(n);
    std::filesystem::create_directory(folder);
    for (int i = 0; i < n; ++i) std::filesystem::create_hard_link(sources[static_cast<std::size_t>(i)], folder + "/" + Name(i));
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
               {"run", "per image*", "decoding", "in decoding", "outside", "peak RSS", "status"});
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const Measured& m = runs[i];
    if (counts[i] == 0) {
      PrintRow("empty folder (start-up)", {Time(m.seconds), "", "", "", "", MiB(m.peakBytes), std::to_string(m.status)});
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
  PrintRow("time after start-up in decoding (200 images)", {Percent(share), ">= 90 %", Verdict(share >= 0.9)});
  PrintRow("peak RSS, 1 image", {MiB(runs[1].peakBytes)});
  PrintRow("peak RSS, 200 images", {MiB(all.peakBytes), "<= " + MiB(MemoryLimit(kSide)),
                                     Verdict(all.peakBytes <= MemoryLimit(kSide))});

  const std::string large = root + "large";
  std::filesystem::create_directory(large);
  SaveTexturePng(large + "/large.png", kLargeSide, 1);
  const Measured big = Runs(3, arguments(large), large, {large + "/large.png"}, 1);
  const double bigDecode = big.decoding;
  PrintRow("peak RSS, one 4096x4096 image", {MiB(big.peakBytes), "<= " + MiB(MemoryLimit(kLargeSide)),
                                             Verdict(big.peakBytes <= MemoryLimit(kLargeSide))});
  PrintRow("that run / its decoding alone",
           {Ratio(big.seconds / bigDecode) + " (" + Time(big.seconds) + " / " + Time(bigDecode) + ")"});
  PrintNote("this process held " + MiB(ownResident) + " of anonymous memory at the forks, the floor of every child's peak");
}

}  // namespace morvex::bench
