#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/source_list.h"
#include "platform/thread_starter.h"
#include "run/memory_budget.h"

namespace morvex {

class Console;
class FileSystem;
struct Palette;
struct RunOptions;

// From this many entries up, a run without a conversion table builds one in
// memory for itself: the build costs about as much as a search grid saves on
// 15 to 30 images of 256 x 256 for most palettes (up to 200 for a grey ramp,
// the slowest to build), and a table lookup is three times faster than a search.
constexpr std::size_t kTablePaysFrom = 32;

// What became of one entry of the list.
struct EntryOutcome {
  std::string texturePath;   // the entry's texture; empty when the image was refused
  std::string reason;        // the suffix of the line that reported it, as ": image too small!"; empty when none
  bool upToDate = false;     // -Update passed over its texture, which holds exactly what would be written
  bool outOfMemory = false;  // its image could not get the memory it needs, even with no other in flight
  // What the texture's file holds after the entry, where the run knows it:
  // kMade when the entry wrote it or found it up to date, kKept for a whole
  // texture left as it was (the answer No, -SKip).
  enum class Texture { kUnknown, kMade, kKept };
  Texture texture = Texture::kUnknown;
  std::string textureName;        // when known: the name the texture's path gives
  std::string nextFrame;          // when known: the file's next frame, empty for none
  std::int32_t pictureWidth = 0;  // the image's size, when it could be read
  std::int32_t pictureHeight = 0;
  std::string detail;  // for an image that could not be read, which check refused it, as "cut short"
};

// Converts every entry in list order; one outcome for each.
// - A refused entry gets its own line, and the run goes on.
// - A palette without a table gets a table or a search grid for the run (kTablePaysFrom), silently.
// - The answers Always and Skip all stay in `options.switches` for the later entries.
// - With SwitchUpdate, a texture is written again only when its bytes would change.
// - With 2 `threads` or more, workers from `starter` prepare entries ahead (OrderedWork)
//   within `imageMemory` bytes (MemoryBudget); lines, questions and files are those of 1.
std::vector<EntryOutcome> ConvertImages(Console& console, FileSystem& files, const SourceList& sources,
                                        const Palette& palette, RunOptions& options, unsigned threads = 1,
                                        std::uint64_t imageMemory = kMostImageMemory,
                                        ThreadStarter& starter = SystemThreads());

}  // namespace morvex
