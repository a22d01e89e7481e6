/*
 * Runs other programs as forked children and measures their time, memory, threads and first
 * opening of a file. A Launch describes the child; RunChild sets the environment and the optional
 * watch, forks, and collects the figures when the child is reaped, while StartChild is the child's
 * side up to the exec. The launch builders fill in a Launch for the built program or the Pillow
 * script, and the remaining functions prepare the input files and clear up results. MORVEX_THREADS
 * is changed in this process and stays so until the next RunChild.
 */
#include "child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "bench_files.h"
#include "color/color_table_build.h"
#include "color/sample_palettes.h"
#include "measure.h"
#include "palette_shapes.h"

namespace morvex::bench {
namespace {

constexpr int kWatchTimeoutMs = 10000;
constexpr auto kThreadPoll = std::chrono::milliseconds(1);

// The whole machine's steal time so far, in seconds: on a virtual machine, the
// time its processors were ready to run but the host ran something else.
// Nothing on other systems or where /proc/stat has no such field.
double StealSeconds() {
  // The fields are user, nice, system, idle, iowait, irq, softirq and steal, so index 7 is the
  // steal time, counted in clock ticks: 250 ticks at 100 a second are 2.5 s.
  std::ifstream stat("/proc/stat");
  std::string cpu;
  double fields[8] = {};
  stat >> cpu;
  for (double& field : fields) stat >> field;
  if (!stat || cpu != "cpu") return 0;
  return fields[7] / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double Seconds(const struct timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

int ThreadsOf(pid_t process) {
  std::error_code error;
  // The kernel lists one entry per thread here. The error_code form gives 0 instead of throwing
  // when the process has no such folder.
  const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(process) + "/task", error);
  return error ? 0 : static_cast<int>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// In the forked child: never returns.
[[noreturn]] void StartChild(const Launch& launch) {
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  // _exit rather than exit, here and below: the child holds a copy of this process's stdio
  // buffers, and exit would flush them a second time. The codes 125, 126 and 127 tell apart a
  // failed affinity call, folder change and exec.
  if (::chdir(launch.folder.c_str()) != 0) ::_exit(126);
  if (!launch.processors.empty()) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int p : launch.processors) CPU_SET(static_cast<unsigned>(p), &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(125);
  }
  // execv takes pointers to mutable characters, so argv points into these copies; they must not be
  // resized or destroyed before the call. The command needs at least the program's path, as execv
  // does not search PATH.
  std::vector<std::string> copies = launch.command;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

ChildRun RunChild(const Launch& launch) {
  ChildRun run;
  if (launch.threads == 0) {
    ::unsetenv("MORVEX_THREADS");
  } else {
    ::setenv("MORVEX_THREADS", std::to_string(launch.threads).c_str(), 1);
  }
  // Set up before the fork, so that no opening can come before the watch.
  const int watch = launch.watchedFile.empty() ? -1 : ::inotify_init1(IN_CLOEXEC);
  if (watch >= 0 && ::inotify_add_watch(watch, launch.watchedFile.c_str(), IN_OPEN) < 0) {
    std::printf("cannot watch %s\n", launch.watchedFile.c_str());
  }
  // Both starting values are taken before the fork, so the cost of forking counts towards the
  // child's time.
  const double stealAtStart = StealSeconds();
  const auto start = Clock::now();
  // fork, not vfork or posix_spawn: the child's peak then starts from this
  // process's resident set at the fork, not from its highest ever.
  const pid_t child = ::fork();
  // Only the parent gets past this line. If the fork failed, child is -1, the checks below skip
  // the waiting and the result keeps its status of -1.
  if (child == 0) StartChild(launch);
  if (watch >= 0) {
    struct pollfd event {
      watch, POLLIN, 0
    };
    // The event only has to arrive, so it is never read. A timeout gives 0 and leaves
    // firstOpenSeconds at 0. Thread counting starts only after this wait.
    if (child > 0 && ::poll(&event, 1, kWatchTimeoutMs) == 1) run.firstOpenSeconds = SecondsSince(start);
    ::close(watch);
  }
  int status = 0;
  struct rusage usage {};
  pid_t ended = 0;
  if (launch.countThreads) {
    // WNOHANG gives 0 while the child runs, its id once it has ended and -1 on an error, which
    // also ends the loop. The id cannot pass to another process before the child is reaped, so
    // ThreadsOf looks at the right one. Threads that live for less than a poll can be missed, and
    // the end may be noticed one sleep late.
    while (child > 0 && (ended = ::wait4(child, &status, WNOHANG, &usage)) == 0) {
      run.mostThreads = std::max(run.mostThreads, ThreadsOf(child));
      std::this_thread::sleep_for(kThreadPoll);
    }
  } else if (child > 0) {
    ended = ::wait4(child, &status, 0, &usage);
  }
  if (child > 0 && ended == child) {
    run.seconds = SecondsSince(start);
    run.stolenSeconds = StealSeconds() - stealAtStart;
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // Linux gives ru_maxrss in KiB.
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
    // A child ended by a signal has no exit code and keeps -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

Launch ProgramLaunch(const std::vector<std::string>& arguments, const std::string& folder, unsigned threads) {
  Launch launch;
  launch.command.emplace_back(MORVEX_BINARY);
  launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
  launch.folder = folder;
  launch.threads = threads;
  return launch;
}

ChildRun RunProgram(const std::vector<std::string>& arguments, const std::string& folder, unsigned threads) {
  return RunChild(ProgramLaunch(arguments, folder, threads));
}

std::vector<int> AllowedProcessors() {
  std::vector<int> processors;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // On failure the list stays empty, which as Launch::processors means keeping the current
  // affinity.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return processors;
  for (int p = 0; p < CPU_SETSIZE; ++p) {
    if (CPU_ISSET(static_cast<unsigned>(p), &allowed)) processors.push_back(p);
  }
  return processors;
}

void RemoveTextures(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Only the .wal files go; the source pictures stay.
    if (entry.path().extension() == ".wal") std::filesystem::remove(entry.path());
  }
}

void WriteGamePalette(const std::string& root) {
  const Palette palette = PaletteOf(samples::GameLikePalette());
  std::vector<std::uint8_t> act;
  for (const std::uint32_t c : palette.colors) {
    // Each colour is packed as 0xRRGGBB and written as red, green, blue: 0x102030 gives the bytes
    // 0x10, 0x20, 0x30.
    for (const int shift : {16, 8, 0}) act.push_back(static_cast<std::uint8_t>(c >> shift));
  }
  WriteBytes(root + "game.act", act);
  ColorTable table;
  BuildColorTable(palette, false, table);
  WriteBytes(root + "game.dat", table);
}

std::vector<std::string> TextureFolder(const std::string& folder, int count, int side) {
  std::filesystem::create_directory(folder);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    // The remainder picks the format and, below, the matching extension, so the two must change
    // together. With 400 files there are 134 PNG and 133 each of TGA and JPEG. The index is also
    // the seed, which makes the pictures differ.
    const TextureFormat format = i % 3 == 0   ? TextureFormat::kPng
                                 : i % 3 == 1 ? TextureFormat::kTarga
                                              : TextureFormat::kJpeg;
    char name[32];
    std::snprintf(name, sizeof name, "tex%03d.%s", i, i % 3 == 0 ? "png" : i % 3 == 1 ? "tga" : "jpg");
    files.push_back(folder + "/" + name);
    SaveTexture(files.back(), side, static_cast<std::uint32_t>(i), format);
  }
  return files;
}

std::string PillowPython() {
  const std::string python = "/usr/bin/python3";
  // The import is tried in a shell, whose exit status is 0 only when it worked; the redirection
  // hides the Python error otherwise.
  return std::system((python + " -c 'import PIL' 2>/dev/null").c_str()) == 0 ? python : "";
}

Launch PillowLaunch(const std::string& python, const std::string& act, const std::string& folder, unsigned workers) {
  Launch launch;
  launch.command = {python, MORVEX_PILLOW_SCRIPT};
  if (workers > 0) {
    launch.command.emplace_back("--pool");
    launch.command.push_back(std::to_string(workers));
  }
  launch.command.push_back(act);
  launch.command.push_back(folder);
  launch.folder = folder;
  launch.threads = 0;
  return launch;
}

}  // namespace morvex::bench
