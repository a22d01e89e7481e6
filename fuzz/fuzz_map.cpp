// The map loader over arbitrary file contents, then the texture list built from it.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/run_options.h"
#include "files/map_file.h"
#include "run/bsp_textures.h"
#include "support/memory_file_system.h"
#include "support/test_console.h"

namespace {

// Runs the same map bytes through two paths and compares them. LoadMapFile is called directly for
// a single lump, and its result then predicts whether AddBspTextures, given the same file through
// the options, marks the run as coming from a map. Any broken expectation aborts, which the fuzzer
// reports as a crash.
constexpr std::string_view kMapPath = "maps/x.bsp";
constexpr std::string_view kFolder = "base/textures/";

// The texture name inside a listed path must stay below the folder: no root, no
// drive, no climbing, and no byte that would cut the path short when opened.
bool IsSafeListedPath(std::string_view path) {
  if (!path.starts_with(kFolder) || !path.ends_with(".tga")) return false;
  // The 4 is the length of ".tga", so "base/textures/a/b.tga" leaves "a/b". The folder ends in a
  // slash, so prefix and suffix cannot overlap and the length cannot go below zero.
  const std::string_view name = path.substr(kFolder.size(), path.size() - kFolder.size() - 4);
  if (name.starts_with('/') || name.starts_with('\\')) return false;
  if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find_first_of("/\\", start);
    // On the last component end is npos and substr stops at the end of the text, so it is checked
    // too. "a/../b" is refused, "a..b" is not.
    if (name.substr(start, end - start) == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvex::testing::MemoryFileSystem files;
  files.AddFile(kMapPath, std::vector<std::uint8_t>(data, data + size));
  morvex::testing::TestConsole console;

  morvex::LoadedMap buffer;
  constexpr int kRead = 5;
  const morvex::MapResult result = morvex::LoadMapFile(console, files, buffer, kMapPath, kRead);
  if (buffer.lumps.size() != static_cast<std::size_t>(morvex::kBspLumpCount)) std::abort();
  for (std::size_t i = 0; i < buffer.lumps.size(); ++i) {
    const morvex::BspLump& lump = buffer.lumps[i];
    // Only the requested lump of a successful load may hold data; the others must have none,
    // whatever length they state.
    if (result == morvex::MapResult::kLoaded && i == static_cast<std::size_t>(kRead)) {
      if (lump.length < 0 || lump.data.size() != static_cast<std::size_t>(lump.length)) std::abort();
      if (lump.data.size() > size) std::abort();
    } else if (!lump.data.empty()) {
      std::abort();
    }
  }
  morvex::ReleaseMapFile(buffer);
  if (!buffer.lumps.empty() || buffer.magic != 0 || buffer.version != 0) std::abort();

  morvex::RunOptions options;
  options.bspPath = kMapPath;
  options.folderPath = kFolder;
  morvex::SourceList list;
  morvex::AddBspTextures(console, files, options, list);
  const bool fromBsp = (options.switches & morvex::FromBsp) != 0;
  if (fromBsp != (result == morvex::MapResult::kLoaded)) std::abort();
  // The reverse is allowed: a map that loads may still list no textures.
  if (!fromBsp && !list.empty()) std::abort();
  const std::set<std::string> distinct(list.begin(), list.end());
  if (distinct.size() != list.size()) std::abort();
  for (const std::string& path : list) {
    if (!IsSafeListedPath(path)) std::abort();
  }
  return 0;
}
