#include "run/program.h"

#include "cmdline/command_line_parser.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "files/image_extension.h"
#include "files/source_list.h"
#include "files/image_search.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "run/banner.h"
#include "run/bsp_textures.h"
#include "run/color_table_file.h"
#include "run/conversion_loop.h"
#include "run/elapsed_time.h"
#include "color/palette.h"

namespace morvex {
namespace {

constexpr int kNoImageFound = 5;

const char* PaletteMessage(int result) {
  switch (result) {
    case kPaletteNotFound: return "Palette file not found or unspecified";
    case kPaletteNoHandle: return "No handle available";
    case kPaletteIoError: return "I/O error";
    default: return "Specified palette is not an .ACT file";
  }
}

}  // namespace

int RunProgram(Platform& platform, ProgramState& state, const std::vector<std::string>& arguments) {
  Console& console = platform.console;
  RunOptions& options = state.runOptions;
  options.switches = 0;
  options.alphaThreshold = 0;
  state.runStatus = 0;
  state.imageExtensionFilter = std::string(kImageExtensionFilter);
  state.usageFooter = "For more information, please see the readme file.";
  RegisterOptions(state);
  PrintBanner(console);

  if (ParseCommandLine(state, console, arguments, 0) != 0) return state.runStatus;

  if (options.folderPath.empty()) options.folderPath = "./";

  Palette palette;
  state.runStatus = LoadPalette(platform.files, palette, options.palettePath);
  if (state.runStatus != kPaletteLoaded) {
    console.WriteLine(PaletteMessage(state.runStatus));
    return state.runStatus;
  }

  const double start = platform.clock.Seconds();
  if (!options.lookupPath.empty()) {
    state.runStatus = static_cast<int>(
        PrepareColorLookup(console, platform.files, palette, options.lookupPath, options.switches, platform.threads));
  }

  SourceList sourceList;
  if (!options.bspPath.empty()) AddBspTextures(console, platform.files, options, sourceList);
  if ((options.switches & FromBsp) == 0) {
    if ((options.switches & SwitchSubFolders) != 0) {
      FindImagesInSubFolders(console, platform.files, options.folderPath, state.imageExtensionFilter, sourceList);
    } else {
      ListFolderImages(platform.files, options.folderPath, state.imageExtensionFilter, sourceList);
    }
  }
  if (sourceList.empty()) {
    console.WriteLine("No image found");
    state.runStatus = kNoImageFound;
    return state.runStatus;
  }

  ConvertImages(console, platform.files, sourceList, palette, options, platform.threads);
  std::string report = "Converted ";
  report.append(std::to_string(sourceList.size()))
      .append(" file(s) in ")
      .append(FormatElapsedTime(platform.clock.Seconds() - start));
  console.WriteLine(report);
  return state.runStatus;
}

int ReportOutOfMemory(Console& console) {
  if (console.Column() != 0) console.EndLine();
  if (console.Color() != kColorLightGrey) console.SetColor(kColorLightGrey);
  console.WriteLine("Out of memory");
  return kOutOfMemoryStatus;
}

}  // namespace morvex
