/*
 * Takes a run from its arguments to its exit status: options, palette, optional lookup table, list
 * of sources, conversion, then the reports. A rejected argument, a palette that fails to load or
 * an empty list ends the run at once with its own status, while a table failure is carried along
 * in tableResult and counts only at the end. The source list and the outcomes match by index,
 * which the preview page relies on.
 */
#include "run/program.h"

#include <algorithm>

#include "cmdline/command_line_parser.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "files/image_extension.h"
#include "files/source_list.h"
#include "files/image_search.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "run/animation_chains.h"
#include "run/banner.h"
#include "run/bsp_textures.h"
#include "run/color_table_file.h"
#include "run/conversion_loop.h"
#include "run/elapsed_time.h"
#include "run/exit_status.h"
#include "run/memory_budget.h"
#include "color/palette.h"
#include "platform/file_system.h"
#include "preview/preview_page.h"

namespace morvex {
namespace {

// Meant for results other than kLoaded, which would get the .ACT message because it shares the
// final return.
const char* PaletteMessage(PaletteResult result) {
  switch (result) {
    case PaletteResult::kNotFound: return "Palette file not found or unspecified";
    case PaletteResult::kNoHandle: return "No handle available";
    case PaletteResult::kIoError: return "I/O error";
    case PaletteResult::kNoPcxPalette: return "Specified palette is a .PCX file without a 256-colour palette";
    case PaletteResult::kNotPak: return "Specified palette is not a .PAK archive";
    case PaletteResult::kNoColormap: return "Specified .PAK archive holds no pics/colormap.pcx";
    case PaletteResult::kBadPak: return "Specified .PAK archive's directory points outside the file";
    case PaletteResult::kLoaded:
    case PaletteResult::kNotAct: break;
  }
  return "Specified palette is not an .ACT file";
}

// The page of the run's entries. A page that cannot be written is one line;
// the textures are what the run is for, so the status stays as it is.
void WritePreview(Console& console, FileSystem& files, const std::string& path, const SourceList& sources,
                  const std::vector<EntryOutcome>& outcomes, const Palette& palette, unsigned threads) {
  std::vector<PreviewEntry> entries;
  entries.reserve(sources.size());
  // Pairs source and outcome by index and stops at the shorter of the two lists.
  for (std::size_t i = 0; i < sources.size() && i < outcomes.size(); ++i) {
    // The reason without the ": " that joins it to the path in the run's line.
    std::string_view reason = outcomes[i].reason;
    if (reason.starts_with(": ")) reason.remove_prefix(2);
    std::string shown(reason);
    // A reason of ": image too small!" is shown as "image too small!", and a detail of "cut short"
    // adds " (cut short)" after the reason.
    if (!outcomes[i].detail.empty()) shown += " (" + outcomes[i].detail + ")";
    entries.push_back({sources[i], outcomes[i].texturePath, std::move(shown),
                       static_cast<std::uint32_t>(outcomes[i].pictureWidth),
                       static_cast<std::uint32_t>(outcomes[i].pictureHeight)});
  }
  console.WriteLine("Writing " + PrintableName(path) + "...");
  if (!WritePreviewPage(files, path, entries, palette, threads)) {
    const std::string inUse = InUseReason(files, path);
    console.WriteLine(PrintableName(path) + ": unable to write!" + (inUse.empty() ? "" : " " + inUse));
  }
}

}  // namespace

int RunProgram(Platform& platform, ProgramState& state, const std::vector<std::string>& arguments) {
  Console& console = platform.console;
  RunOptions& options = state.runOptions;
  // Set before the arguments are parsed, so that these defaults cannot overwrite what the user
  // chose.
  options.switches = 0;
  options.alphaThreshold = 0;
  options.downScale = 1;
  state.imageExtensionFilter = std::string(kImageExtensionFilter);
  state.usageFooter = "For more information, please see the readme file.";
  RegisterOptions(state);
  PrintBanner(console);

  if (const ParseResult parsed = ParseCommandLine(state, console, arguments, false); parsed != ParseResult::kGoesOn) {
    return ExitStatus(parsed);
  }

  // The default ends in "/" because ListFolderImages puts file names straight after the folder.
  if (options.folderPath.empty()) options.folderPath = "./";

  Palette palette;
  const PaletteResult paletteResult = LoadPalette(platform.files, palette, options.palettePath);
  if (paletteResult != PaletteResult::kLoaded) {
    console.WriteLine(PaletteMessage(paletteResult));
    return ExitStatus(paletteResult);
  }

  // Timing starts once the palette is loaded, so the reported duration covers the table, the
  // search, the conversion, the preview and the flush.
  const double start = platform.clock.Seconds();
  TableResult tableResult = TableResult::kReady;
  // A failure here does not end the run: the images are still converted and the result waits for
  // the final status.
  if (!options.lookupPath.empty()) {
    tableResult =
        PrepareColorLookup(console, platform.files, palette, options.lookupPath, options.switches, platform.threads);
  }

  SourceList sourceList;
  if (!options.bspPath.empty()) AddBspTextures(console, platform.files, options, sourceList);
  // Without FromBsp, the folder's images can join the textures of a map in the same list.
  if ((options.switches & FromBsp) == 0) {
    if ((options.switches & SwitchSubFolders) != 0) {
      FindImagesInSubFolders(console, platform.files, options.folderPath, state.imageExtensionFilter, sourceList);
    } else {
      ListFolderImages(platform.files, options.folderPath, state.imageExtensionFilter, sourceList);
    }
  }
  // An empty list returns 5 even when the table also failed, as tableResult is not looked at here.
  if (sourceList.empty()) {
    platform.files.FlushChangedFolders();
    console.WriteLine("No image found");
    return kNoImageFoundStatus;
  }

  // The thread count goes into the budget as well, since each thread's own needs leave less for
  // images.
  const std::vector<EntryOutcome> outcomes =
      ConvertImages(console, platform.files, sourceList, palette, options, platform.threads,
                    ImageMemoryBudget(platform.usableMemory, platform.threads));
  ReportAnimationChains(console, platform.files, outcomes);
  if (!options.previewPath.empty())
    WritePreview(console, platform.files, options.previewPath, sourceList, outcomes, palette, platform.threads);
  // Before the report, so that a run that says it is done has its files' names on the disk.
  platform.files.FlushChangedFolders();
  // The count is the length of the list, refused and up-to-date entries included: 10 entries with
  // 3 unchanged give "Converted 10 file(s) in 5s, 3 up to date".
  std::string report = "Converted ";
  report.append(std::to_string(sourceList.size()))
      .append(" file(s) in ")
      .append(FormatElapsedTime(platform.clock.Seconds() - start));
  const auto upToDate =
      std::count_if(outcomes.begin(), outcomes.end(), [](const EntryOutcome& o) { return o.upToDate; });
  if (upToDate > 0) report.append(", ").append(std::to_string(upToDate)).append(" up to date");
  console.WriteLine(report);
  // An image left out for want of memory ends the run as a run that ran out of it.
  const bool shortOfMemory =
      std::any_of(outcomes.begin(), outcomes.end(), [](const EntryOutcome& outcome) { return outcome.outOfMemory; });
  // Running short of memory outranks the table: a table I/O error alone gives 3, but with one such
  // image the status is 6.
  return shortOfMemory ? kOutOfMemoryStatus : ExitStatus(tableResult);
}

// Memory can run out in the middle of a coloured line, so the line is ended and the colour put
// back to light grey before the message.
int ReportOutOfMemory(Console& console) {
  if (console.Column() != 0) console.EndLine();
  if (console.Color() != kColorLightGrey) console.SetColor(kColorLightGrey);
  console.WriteLine("Out of memory");
  return kOutOfMemoryStatus;
}

}  // namespace morvex
