// Whole runs of the program with its own decoders against the rival and the
// limits they must keep: a Pillow script on the same processors (all of them,
// and one), the start-up before the first image is opened, and the peak
// resident set when the processors are restricted to two.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_files.h"
#include "child_run.h"
#include "color/color_table_build.h"
#include "color/sample_palettes.h"
#include "color/table_check.h"
#include "image/png_encoder.h"
#include "measure.h"
#include "opaque_sink.h"
#include "palette_shapes.h"
#include "platform/native_file_system.h"
#include "platform/memory_size.h"
#include "platform/processors.h"
#include "run/memory_budget.h"
#include "run/thread_count.h"
#include "sections.h"

namespace morvex::bench {
namespace {

constexpr int kImages = 400;
constexpr int kSide = 256;
constexpr int kLargeImages = 40;
constexpr int kLargeSide = 1024;
constexpr int kPillowRounds = 7;
constexpr int kStartRounds = 41;
constexpr int kMemoryRounds = 3;
constexpr int kRebuildRounds = 11;
// The two thread targets are floors for Pillow's time over ours. The replacing and start-up
// targets are ceilings, the latter in seconds, and the memory tolerance counts in both directions.
constexpr double kAllThreadsTarget = 4.0;
constexpr double kOneCoreTarget = 3.0;
constexpr double kReplaceTarget = 1.15;
constexpr double kStartTarget = 0.010;
constexpr double kMemoryTolerance = 8 * kMiB;
constexpr int kHugeImages = 16;
constexpr std::uint32_t kHugeSide = 8192;

// "0-3,8": runs of consecutive processors joined.
std::string Processors(const std::vector<int>& set) {
  std::string text;
  for (std::size_t i = 0; i < set.size();) {
    // `last` moves on while the next number is one higher, so the set must be in ascending order.
    // For 0, 1, 2, 3, 8 it stops at index 3 and writes 0-3; the walk resumes at index 4 and writes
    // 8.
    std::size_t last = i;
    while (last + 1 < set.size() && set[last + 1] == set[last] + 1) ++last;
    if (!text.empty()) text.push_back(',');
    text.append(std::to_string(set[i]));
    if (last > i) {
      text.push_back('-');
      text.append(std::to_string(set[last]));
    }
    i = last + 1;
  }
  return text;
}

// The program over `folder` with the ready table of `root`.
Launch Conversion(const std::string& root, const std::string& folder, unsigned threads) {
  // A `threads` of 0 passes through to the launch and leaves the program on its default.
  return ProgramLaunch({"-PALette", root + "game.act", "-LookUp", root + "game.dat", "-Folder", folder}, folder,
                       threads);
}

// Takes the launch by value, so the caller's own stays unchanged and one launch can serve several
// settings.
Launch On(Launch launch, const std::vector<int>& processors) {
  launch.processors = processors;
  return launch;
}

std::string Seconds(double seconds) {
  char text[24];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// Each run's wall and processor time, per case: textures written anew, and
// written over those of the run before (Pillow's script rewrites its files in
// place; ours runs with -Replace).
struct Turns {
  // Entry i of each list belongs to round i. The lists whose names end in Over or CpuOver hold the
  // runs over existing textures.
  std::vector<double> ours, theirs, ourCpu, theirCpu;
  std::vector<double> oursOver, theirsOver, ourCpuOver, theirCpuOver;
  bool failed = false;  // a run of either ended other than with status 0
};

Launch Replacing(Launch launch) {
  launch.command.push_back("-Replace");
  return launch;
}

// The program and the Pillow script over the same folder in turns: each
// writes anew once the textures of the one before are removed, then again
// over its own.
Turns TakeTurns(int rounds, const Launch& ours, const Launch& theirs) {
  Turns t;
  // Built from a copy before the first round, so `ours` itself never gets the extra argument.
  const Launch oursOver = Replacing(ours);
  // A failed run still adds its times, which keeps the lists equally long; the flag then stays set
  // for the rest of the comparison.
  const auto take = [&](const Launch& launch, std::vector<double>& seconds, std::vector<double>& cpu) {
    const ChildRun run = RunChild(launch);
    seconds.push_back(run.seconds);
    cpu.push_back(run.cpuSeconds);
    t.failed = t.failed || run.status != 0;
  };
  for (int i = 0; i < rounds; ++i) {
    // Only the folder of `ours` is cleared, so both launches must work on the same one. Clearing
    // again halfway keeps our first run from meeting Pillow's textures, and each second run
    // overwrites what its own program has just written.
    RemoveTextures(ours.folder);
    take(theirs, t.theirs, t.theirCpu);
    take(theirs, t.theirsOver, t.theirCpuOver);
    RemoveTextures(ours.folder);
    take(ours, t.ours, t.ourCpu);
    take(oursOver, t.oursOver, t.ourCpuOver);
  }
  return t;
}

void PillowRows(const std::string& what, const Turns& t, double target) {
  const auto row = [&](const std::string& name, const std::vector<double>& ourTimes,
                       const std::vector<double>& theirTimes, const std::vector<double>& ourCpu,
                       const std::vector<double>& theirCpu) {
    const double ours = MedianOf(ourTimes), theirs = MedianOf(theirTimes);
    const double ratio = theirs / ours;
    // A failure in either program, new or replacing, marks both rows, as one flag covers all the
    // runs of the comparison.
    PrintRow(name,
             {Time(ours), Time(theirs), Ratio(ratio), ">= " + Ratio(target),
              t.failed ? "FAILED" : Verdict(ratio >= target), Seconds(MedianOf(ourCpu)), Seconds(MedianOf(theirCpu))});
  };
  PrintNote(what);
  row("  new textures", t.ours, t.theirs, t.ourCpu, t.theirCpu);
  row("  over the run before's (-Replace)", t.oursOver, t.theirsOver, t.ourCpuOver, t.theirCpuOver);
  // Compares our own two cases: if writing anew takes 2.00 s, replacing may take up to 2.30 s.
  const double over = MedianOf(t.oursOver) / MedianOf(t.ours);
  PrintRow("  ours: replacing / writing anew",
           {Ratio(over), "", "", "<= " + Ratio(kReplaceTarget), Verdict(over <= kReplaceTarget)});
}

void PillowTable(const std::string& root, const std::string& folder) {
  const std::string python = PillowPython();
  // Without the rival there is nothing to compare, so the table is left out with a note and the
  // later tables still run.
  if (python.empty()) {
    PrintNote("no /usr/bin/python3 with Pillow (Debian: python3-pil): the Pillow comparison is left out");
    return;
  }
  const std::vector<int> allowed = AllowedProcessors();
  if (allowed.empty()) {
    PrintNote("this process's processors are unknown: the Pillow comparison is left out");
    return;
  }
  const unsigned usable = UsableProcessors();
  // The highest allowed processor serves for the single-core case; both programs are bound to it
  // in turn.
  const std::vector<int> one{allowed.back()};

  PrintHeading(std::to_string(kImages) + " x 256x256 (PNG, TGA, JPEG), ready table, against Pillow",
               {"morvex", "Pillow", "Pillow/morvex", "target", "", "morvex CPU", "Pillow CPU"});
  // Both launches get the same processors explicitly. Ours runs with its default threads and
  // Pillow with a pool of one worker per usable processor.
  const Turns all = TakeTurns(kPillowRounds, On(Conversion(root, folder, 0), allowed),
                              On(PillowLaunch(python, root + "game.act", folder, usable), allowed));
  PillowRows("all threads / Pool(" + std::to_string(usable) + "), processors " + Processors(allowed), all,
             kAllThreadsTarget);
  // No worker count is passed, so Pillow runs as one process against our one thread.
  const Turns single = TakeTurns(kPillowRounds, On(Conversion(root, folder, 1), one),
                                 On(PillowLaunch(python, root + "game.act", folder), one));
  PillowRows("MORVEX_THREADS=1 / one process, processor " + Processors(one), single, kOneCoreTarget);
  PrintNote("medians of " + std::to_string(kPillowRounds) +
            " rounds taken in turns, each child given the processors named (sched_setaffinity);");
  PrintNote(
      "Pool: multiprocessing.Pool, one worker per usable processor, map over the files; CPU: user + system time;");
  PrintNote("run under taskset -c 0-7 for the 8-processor figures");
}

void StartTable(const std::string& root) {
  const std::string tiny = root + "tiny";
  const std::string empty = root + "empty";
  std::filesystem::create_directory(tiny);
  std::filesystem::create_directory(empty);
  // With a single 16 x 16 picture, the run consists almost entirely of start-up.
  SaveTexture(tiny + "/tiny.png", 16, 1);
  Launch watched = Conversion(root, tiny, 0);
  // Must be the very path of the picture inside the converted folder, otherwise its opening is not
  // seen.
  watched.watchedFile = tiny + "/tiny.png";
  const Launch untabled = ProgramLaunch({"-PALette", root + "game.act", "-Folder", empty}, empty, 0);
  std::vector<double> firstOpen, whole, none, noTable;
  int unopened = 0;
  for (int i = 0; i < kStartRounds; ++i) {
    // Clears the texture of the round before, so each round starts from the same folder.
    RemoveTextures(tiny);
    const ChildRun run = RunChild(watched);
    // A time of 0 means that the picture was not opened. Such rounds are counted apart, as zeros
    // among the times would pull the median down and make start-up look quicker.
    if (run.firstOpenSeconds > 0) {
      firstOpen.push_back(run.firstOpenSeconds);
    } else {
      ++unopened;
    }
    whole.push_back(run.seconds);
    none.push_back(RunChild(Conversion(root, empty, 0)).seconds);
    noTable.push_back(RunChild(untabled).seconds);
  }
  PrintHeading("Start-up before the first image, ready table, default threads", {"median", "target", ""});
  // With no opening seen there is no median to take, and the row reports failure instead.
  if (firstOpen.empty()) {
    PrintRow("fork to the first opening of the image", {"never opened", "<= " + Time(kStartTarget), "FAILED"});
  } else {
    const double start = MedianOf(firstOpen);
    PrintRow("fork to the first opening of the image (16x16 PNG)",
             {Time(start), "<= " + Time(kStartTarget), Verdict(start <= kStartTarget)});
  }
  PrintRow("that run, fork to exit", {Time(MedianOf(whole))});
  PrintRow("a run over an empty folder, fork to exit (status 5)", {Time(MedianOf(none))});
  // This run and the one above differ in the -LookUp argument alone, so the gap between them shows
  // what the table file adds to a run.
  PrintRow("the same without -LookUp: no table read or checked", {Time(MedianOf(noTable))});
  // What the check of a loaded table costs at most: the palette's own table
  // built into fresh memory with the program's default threads, which the
  // check works out part by part without storing it.
  const Palette palette = PaletteOf(samples::GameLikePalette());
  const unsigned threads = ThreadCount("", UsableProcessors());
  const double rebuild = Median(kRebuildRounds, [&] {
    ColorTable built;
    BuildColorTable(palette, false, built, threads);
    Consume(built.data(), built.size());
  });
  PrintRow("a build of the table alone (" + std::to_string(threads) + " threads, here)", {Time(rebuild)});
  // The part of start-up the table file costs: read into fresh memory while
  // the threads check it.
  NativeFileSystem files;
  // Opening the file lies inside the callable, and the table is declared there too, so no round
  // reuses the memory of the one before.
  const double loaded = Median(kRebuildRounds, [&] {
    std::unique_ptr<File> file;
    ColorTable table;
    if (files.OpenRead(root + "game.dat", file) == OpenStatus::kOpened) {
      Consume(static_cast<std::uint64_t>(LoadCheckedTable(*file, palette, false, table, threads)));
    }
  });
  PrintRow("the table file read and checked (" + std::to_string(threads) + " threads, here)", {Time(loaded)});
  PrintNote("medians of " + std::to_string(kStartRounds) +
            " runs; the opening is seen through inotify (IN_OPEN on the image), so the figure");
  PrintNote("holds fork, exec, loading, palette, table load and folder listing, and the waking of this process");
  if (unopened > 0) PrintNote(std::to_string(unopened) + " runs never opened the image");
}

struct MemorySetting {
  std::string what;
  unsigned threads;
};

void MemoryTable(const std::string& root, const std::vector<std::pair<std::string, std::string>>& folders) {
  const std::vector<int> allowed = AllowedProcessors();
  // The comparison needs two processors to confine the child to, and the indexing below relies on
  // there being at least two.
  if (allowed.size() < 2) {
    PrintNote("fewer than 2 processors: the peak memory on 2 is left out");
    return;
  }
  const std::vector<int> two{allowed[allowed.size() - 2], allowed.back()};
  // Counts the processors of this process, not the two the child gets, so on a larger machine the
  // last setting runs more threads than the child has processors.
  const unsigned every = static_cast<unsigned>(allowed.size());
  // The setting with 2 threads must stay first: its peak is the reference that the later rows are
  // compared with.
  const std::vector<MemorySetting> settings = {
      {"MORVEX_THREADS=2", 2},
      {"default (MORVEX_THREADS unset)", 0},
      {"MORVEX_THREADS=" + std::to_string(every) + " (all the machine's)", every}};
  PrintHeading("Peak RSS of runs on processors " + Processors(two) + " alone, ready table",
               {"peak RSS", "threads seen", "over =2", "target", ""});
  for (const auto& [name, folder] : folders) {
    PrintNote(name);
    double reference = 0;
    for (const MemorySetting& s : settings) {
      double peak = 0;
      int threads = 0;
      bool failed = false;
      for (int i = 0; i < kMemoryRounds; ++i) {
        RemoveTextures(folder);
        Launch launch = On(Conversion(root, folder, s.threads), two);
        launch.countThreads = true;
        const ChildRun run = RunChild(launch);
        // The highest peak of the rounds counts, not the median, since a limit on memory has to
        // hold for each run.
        peak = std::max(peak, run.peakBytes);
        threads = std::max(threads, run.mostThreads);
        failed = failed || run.status != 0;
      }
      if (s.threads == 2) reference = peak;
      // Signed, so a default run that needs less than the reference shows as negative.
      const double over = peak - reference;
      // Only the default is judged; the fixed thread counts are shown for comparison. With a
      // reference of 100 MiB, a default peak of 106 passes and one of 91 fails, as the difference
      // may be at most 8 MiB either way.
      const bool judged = s.threads == 0;
      PrintRow("  " + s.what, {MiB(peak), std::to_string(threads), s.threads == 2 ? "" : MiB(over),
                               judged ? "within " + MiB(kMemoryTolerance) : "",
                               failed   ? "FAILED"
                               : judged ? Verdict(std::abs(over) <= kMemoryTolerance)
                                        : ""});
    }
  }
  PrintNote("highest of " + std::to_string(kMemoryRounds) +
            " runs each (wait4); threads seen: the most tasks in /proc/<pid>/task, polled every ms");
}

// The largest pictures accepted, more of them than threads could hold at once
// within the memory budget: plain PNGs of one colour, so that writing them is quick.
void BudgetTable(const std::string& root) {
  const std::string folder = root + "huge/";
  std::filesystem::create_directory(folder);
  {
    // The array takes 256 MiB. The enclosing block frees it before the child is started, because
    // what this process still holds would count towards the child's peak.
    std::vector<std::uint8_t> rgba(std::size_t{kHugeSide} * kHugeSide * 4, 0x60);
    // Encoded once and written sixteen times, as the pictures may be identical.
    const std::vector<std::uint8_t> png = EncodePng(kHugeSide, kHugeSide, rgba);
    for (int i = 0; i < kHugeImages; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "huge%02d.png", i);
      // An empty result from the encoder is treated like a failed write. Files already written
      // stay until the caller's scratch folder goes.
      if (png.empty() || !WriteBytes(folder + name, png)) {
        PrintNote("the 8192x8192 pictures could not be written");
        return;
      }
    }
  }
  const double array = 4.0 * kHugeSide * kHugeSide;
  const auto budget = static_cast<double>(ImageMemoryBudget(UsableMemory()));
  // The oldest image may pass the budget by its own claim: the file, its array
  // and a quarter more for inflated rows, and its texture.
  const double bound = budget + array * 1.25 + array / 3;
  const ChildRun run = RunChild(Conversion(root, folder, 0));
  PrintHeading(std::to_string(kHugeImages) + " x 8192x8192 (PNG), all threads, ready table",
               {"peak RSS", "16 arrays", "budget", "target", ""});
  PrintRow("  memory budget for the images in flight",
           {MiB(run.peakBytes), MiB(kHugeImages * array), MiB(budget), "<= " + MiB(bound),
            run.status != 0 ? "FAILED" : Verdict(run.peakBytes <= bound)});
  PrintNote("target: the budget (a quarter of the usable memory, at most 1 GiB) and one image's own claim; " +
            Seconds(run.seconds) + " for the run");
  // Removed right after the run instead of waiting for the scratch folder's end.
  std::filesystem::remove_all(folder);
}

}  // namespace

void DecoderRunSection() {
  ScratchFolder scratch;
  const std::string root = scratch.path();
  // The palette and table come first, because every conversion below names game.act and game.dat
  // in this folder.
  WriteGamePalette(root);
  TextureFolder(root + "small", kImages, kSide);
  TextureFolder(root + "large", kLargeImages, kLargeSide);
  PillowTable(root, root + "small");
  StartTable(root);
  // The small set is the one the Pillow comparison has already converted, so MemoryTable clears
  // the textures before each of its runs.
  MemoryTable(root, {{std::to_string(kImages) + " x 256x256 (PNG, TGA, JPEG)", root + "small"},
                     {std::to_string(kLargeImages) + " x 1024x1024 (PNG, TGA, JPEG)", root + "large"}});
  BudgetTable(root);
}

}  // namespace morvex::bench
