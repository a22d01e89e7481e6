// The speed suite: every figure printed next to its reference, measured side by
// side in this one run. `bench [table] [search] [image] [decoders] [crafted] [decoder-runs] [run] [threads] [durable]
// [update] [preview]` runs some sections.
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "bench_files.h"
#include "measure.h"
#include "platform/memory_reuse.h"
#include "sections.h"
#include "support/image_library.h"

int main(int argc, char** argv) {
  using namespace morvex::bench;
  UseFreshPages();
  const morvex::ImageLibrary library;
  const auto wanted = [&](const char* section) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]) == section) return true;
    }
    return false;
  };
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  std::printf("MORVEX speed suite: medians of several runs, one thread unless a figure says otherwise\n");
  std::printf("CPU: %s, %u logical processors, load average %s (a shared machine)\n", CpuModel().c_str(),
              std::thread::hardware_concurrency(), load.c_str());
  if (wanted("table")) TableSection(FreshFill());
  if (wanted("search")) SearchSection();
  if (wanted("image")) ImageSection();
  if (wanted("decoders")) {
    // Decoded arrays reuse the heap as they do in the program, which this sets up.
    morvex::KeepFreedMemoryForReuse();
    DecoderSection();
    TgaBmpPcxJpegSection();
    // What the decoders kept would be the floor of every later child's peak.
    UseFreshPages();
  }
  if (wanted("crafted")) {
    CraftedSection();
    CraftedJpegGifPngSection();
  }
  if (wanted("decoder-runs")) DecoderRunSection();
  if (wanted("run")) RunSection();
  if (wanted("threads")) ThreadSection();
  if (wanted("durable")) DurableSection();
  if (wanted("update")) UpdateSection();
  if (wanted("preview")) PreviewSection();
  return 0;
}
