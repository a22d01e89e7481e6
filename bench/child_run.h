#pragma once

#include <string>
#include <vector>

namespace morvex::bench {

constexpr double kMiB = 1024.0 * 1024.0;

// How a child process is started: what it runs, where, with which
// MORVEX_THREADS, on which processors, and what is watched while it runs.
struct Launch {
  std::vector<std::string> command;  // the program's path, then its arguments
  std::string folder;                // the child's working folder
  unsigned threads = 1;              // MORVEX_THREADS; 0 leaves it unset, so the program takes its default
  std::vector<int> processors;       // the child's affinity; empty keeps this process's
  std::string watchedFile;           // when set, the time to its first opening is taken
  bool countThreads = false;         // polls the child's threads while it runs
};

struct ChildRun {
  double seconds = 0;           // fork to the end of the child
  double cpuSeconds = 0;        // the child's user and system time, its own reaped children's included
  double stolenSeconds = 0;     // processor time the host took from this machine meanwhile
  double peakBytes = 0;         // the child's own peak resident set
  double firstOpenSeconds = 0;  // fork to the first opening of the watched file; 0 when it was not opened
  int mostThreads = 0;          // the most threads the child was seen with, when counted
  int status = -1;
};

// Runs the child with its input, output and errors on /dev/null.
ChildRun RunChild(const Launch& launch);

// The built program with `arguments`, in `folder`.
Launch ProgramLaunch(const std::vector<std::string>& arguments, const std::string& folder, unsigned threads = 1);
ChildRun RunProgram(const std::vector<std::string>& arguments, const std::string& folder, unsigned threads = 1);

// The processors this process may run on, in order.
std::vector<int> AllowedProcessors();

void RemoveTextures(const std::string& folder);

// The game-like palette as game.act and its 24-bit table as game.dat in `root`.
void WriteGamePalette(const std::string& root);

// A folder of `count` textures, a third each PNG, TGA and JPEG.
std::vector<std::string> TextureFolder(const std::string& folder, int count, int side);

// Debian's Python, when it has Pillow (python3-pil); else empty. Other
// Pythons on the PATH need not have it.
std::string PillowPython();

// The Pillow script over `folder`: one process, or a pool of `workers`.
Launch PillowLaunch(const std::string& python, const std::string& act, const std::string& folder, unsigned workers = 0);

}  // namespace morvex::bench
