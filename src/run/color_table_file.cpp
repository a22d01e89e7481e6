#include "run/color_table_file.h"

#include <memory>
#include <string>
#include <utility>

#include "cmdline/run_options.h"
#include "color/color_table_build.h"
#include "color/palette.h"
#include "color/table_check.h"
#include "color/table_keys.h"
#include "files/overwrite_guard.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/write_problem.h"

namespace morvex {

TableResult PrepareColorLookup(Console& console, FileSystem& files, Palette& palette, std::string_view lookupPath,
                               std::uint32_t& switchWord, unsigned threads) {
  if (palette.count() == 0) return TableResult::kNoPalette;
  if (!files.HandleAvailable()) return TableResult::kNoHandle;

  // A file that does not match leaves its memory to the table built instead.
  ColorTable built;
  const auto entry = files.Find(lookupPath);
  if (entry && IsPresentFile(*entry)) {
    std::unique_ptr<File> file;
    const OpenStatus status = files.OpenRead(lookupPath, file);
    if (status == OpenStatus::kNoHandle) return TableResult::kNoHandle;
    if (status != OpenStatus::kOpened) {
      palette.table = ColorTable();
      return TableResult::kIoError;
    }
    const std::int64_t length = file->Length();
    if (IsTableSize(length)) {
      console.WriteLine("Loading conversion table...");
      // The file is read into the table that will serve the run while the
      // palette's own is worked out and compared with it, so that no second
      // table needs memory beside it. A file read in part, or no memory for
      // it, would leave the colours unchecked: no table is kept, and the
      // search serves the run.
      palette.table = ColorTable();
      const TableCheck check = LoadCheckedTable(*file, palette, length == kTable16Size, built, threads);
      if (check == TableCheck::kMatches) {
        palette.table = std::move(built);
        return TableResult::kReady;
      }
      if (check == TableCheck::kUnchecked) return TableResult::kIoError;
      // Rebuilt like a file of another size, the guard deciding whether it is replaced.
      console.WriteLine("Conversion table does not match the palette");
    }
  }

  console.WriteLine("Initializing conversion table...");
  const bool sixteenBit = (switchWord & SwitchSet16) != 0;
  if (built.size() != (sixteenBit ? kTable16Size : kTable24Size)) built = ColorTable();
  if (!BuildColorTableIfMemory(palette, sixteenBit, built, threads)) {
    return TableResult::kIoError;
  }
  palette.table = std::move(built);
  // -Update is about textures: an existing table is asked about as ever.
  OverwriteChoices choices = OverwriteChoicesOf(switchWord & ~SwitchUpdate);
  const bool write = ConfirmOverwrite(console, files, lookupPath, choices);
  KeepOverwriteAnswers(choices, switchWord);
  if (!write) return TableResult::kReady;
  console.WriteLine("Writing conversion table...");
  // Through a temporary file, so that a write that fails part-way never leaves a
  // file of table size behind for the next run to load; the table in memory
  // serves this run either way.
  std::string leftBehind;
  if (!WriteFileAtomically(files, lookupPath, palette.table, leftBehind)) {
    const std::string inUse = InUseReason(files, lookupPath);
    console.WriteLine("Conversion table not written: " +
                      (inUse.empty() ? std::string(WriteProblemText(LastWriteProblem())) : inUse));
    if (!leftBehind.empty()) console.WriteLine(LeftBehindLine(leftBehind));
    return TableResult::kIoError;
  }
  return TableResult::kReady;
}

}  // namespace morvex
