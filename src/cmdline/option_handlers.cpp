/*
 * Turns the text values of the command line's value options into fields of the run options. Each
 * handler reads only the first value and leaves its field as it was when the list is empty, so the
 * defaults survive. Numbers go through TextToNumber and RoundToInt32, most paths through a suffix
 * or folder rule, and no range is tested here.
 */
#include "cmdline/option_handlers.h"

#include <string_view>

#include "cmdline/number_text.h"
#include "cmdline/program_state.h"
#include "files/name_suffix.h"
#include "files/path_normalization.h"
#include "platform/console.h"

namespace morvex {
namespace {

// Appends rather than replaces: "shades.txt" with ".dat" gives "shades.txt.dat", while
// "shades.DAT" stays as it is.
std::string WithExtension(std::string_view path, std::string_view extension) {
  std::string result(path);
  if (!EndsWithCaseBlind(path, extension)) result.append(extension);
  return result;
}

}  // namespace

void HandleSetAlpha(ProgramState& state, Console&, const std::vector<std::string>& values) {
  if (values.empty()) return;
  // Halves go to the even neighbour, so "126.5" is stored as 126 and "127.5" as 128.
  state.runOptions.alphaThreshold = RoundToInt32(TextToNumber(values.front()));
}

void HandleLookUp(ProgramState& state, Console&, const std::vector<std::string>& values) {
  if (values.empty()) return;
  state.runOptions.lookupPath = WithExtension(values.front(), ".dat");
}

void HandlePalette(ProgramState& state, Console&, const std::vector<std::string>& values) {
  if (values.empty()) return;
  const std::string& path = values.front();
  // The game's own files are named as they are.
  const bool gameFile = EndsWithCaseBlind(path, ".pcx") || EndsWithCaseBlind(path, ".pak");
  state.runOptions.palettePath = gameFile ? path : WithExtension(path, ".act");
}

void HandleFolder(ProgramState& state, Console&, const std::vector<std::string>& values) {
  if (values.empty()) return;
  std::string folder = values.front();
  NormalizePath(folder);
  state.runOptions.folderPath = folder;
}

void HandleSource(ProgramState& state, Console& console, const std::vector<std::string>& values) {
  if (values.empty()) return;
  const std::string& path = values.front();
  if (EndsWithCaseBlind(path, ".bsp")) {
    state.runOptions.bspPath = path;
    return;
  }
  // The last four characters are replaced whatever they are.
  constexpr size_t kExtensionLength = 4;
  // The size test keeps the unsigned subtraction from wrapping. "maps/e1.map" becomes
  // "maps/e1.bsp"; a path of four characters or fewer becomes just ".bsp".
  std::string forced = path.substr(0, path.size() > kExtensionLength ? path.size() - kExtensionLength : 0);
  forced.append(".bsp");
  console.WriteLine("Forcing BSP filename.");
  state.runOptions.bspPath = forced;
}

void HandlePreview(ProgramState& state, Console&, const std::vector<std::string>& values) {
  if (values.empty()) return;
  state.runOptions.previewPath = values.front();
}

void HandleDownScale(ProgramState& state, Console&, const std::vector<std::string>& values) {
  if (values.empty()) return;
  // A negative number would wrap in this cast, -1 to 4294967295, so it relies on the parser's
  // check.
  state.runOptions.downScale = static_cast<std::uint32_t>(RoundToInt32(TextToNumber(values.front())));
}

}  // namespace morvex
