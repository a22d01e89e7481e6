// -Update over a texture set that is up to date: every image converted, no
// file written, against a plain run that writes the same set anew and a
// -Replace run that writes it over, all threads, the three timed in turns.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "child_run.h"
#include "measure.h"
#include "run/thread_count.h"
#include "sections.h"

namespace morvex::bench {
namespace {

// Also the divisor of each row's time per texture.
constexpr int kTextures = 2000;
constexpr int kRounds = 5;

}  // namespace

void UpdateSection() {
  ScratchFolder scratch;
  const std::string root = scratch.path();
  WriteGamePalette(root);
  const std::string folder = root + "set";
  TextureFolder(folder, kTextures, 256);
  // A null mode adds no word, which makes the plain run; the other two differ from it by their
  // last argument alone.
  const auto arguments = [&](const char* mode) {
    std::vector<std::string> words = {"-PALette", root + "game.act", "-LookUp", root + "game.dat", "-Folder", folder};
    if (mode != nullptr) words.emplace_back(mode);
    return words;
  };

  std::vector<double> plain, update, replace;
  // Each run overwrites its mode's status, so the table shows that of the last round.
  int statuses[3] = {-1, -1, -1};
  // The 0 is the thread argument ThreadSection also passes for its runs on all threads.
  const auto run = [&](const char* mode, std::vector<double>& times, int& status) {
    const ChildRun child = RunProgram(arguments(mode), folder, 0);
    times.push_back(child.seconds);
    status = child.status;
  };
  // The order matters: removing the textures makes the plain run write every one, and -Update and
  // -Replace then find the complete set it left. Taking turns spreads a drift in the machine's
  // load over all three.
  for (int round = 0; round < kRounds; ++round) {
    RemoveTextures(folder);
    run(nullptr, plain, statuses[0]);
    run("-Update", update, statuses[1]);
    run("-Replace", replace, statuses[2]);
  }
  const double plainTime = MedianOf(plain);
  const double updateTime = MedianOf(update);
  const double replaceTime = MedianOf(replace);
  // For the heading only; the child runs are not given this number.
  const unsigned threads = ThreadCount("", std::thread::hardware_concurrency());
  PrintHeading("-Update over " + std::to_string(kTextures) + " up-to-date 256x256 textures, " +
                   std::to_string(threads) + " threads, ready table",
               {"run", "per texture", "over plain", "status"});
  PrintRow("plain run, every texture new",
           {Time(plainTime), Time(plainTime / kTextures), Ratio(1), std::to_string(statuses[0])});
  // The ratio is to the plain run's median: 3 s against 4 s shows as 0.75, at 1.5 ms a texture.
  PrintRow("-Update, every texture up to date", {Time(updateTime), Time(updateTime / kTextures),
                                                 Ratio(updateTime / plainTime), std::to_string(statuses[1])});
  PrintRow("-Replace, every texture written over", {Time(replaceTime), Time(replaceTime / kTextures),
                                                    Ratio(replaceTime / plainTime), std::to_string(statuses[2])});
  PrintNote("medians of " + std::to_string(kRounds) +
            " rounds, the three runs taken in turns; a third each PNG, TGA and JPEG; -Update converts every image "
            "and compares it with its texture, writing none");
}

}  // namespace morvex::bench
