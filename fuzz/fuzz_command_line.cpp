// The command-line parser over argument vectors split from the input at zero
// bytes, each run on a fresh program state.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/command_line_parser.h"
#include "cmdline/program_state.h"
#include "cmdline/standard_options.h"
#include "platform/console.h"
#include "support/test_console.h"

namespace {

// Empty, or ending in `extension` (lower case) in any letter case.
bool IsEmptyOrEndsWith(std::string_view path, std::string_view extension) {
  if (path.empty()) return true;
  if (path.size() < extension.size()) return false;
  const std::string_view tail = path.substr(path.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != extension[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"morvex"};
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = input.find('\0', start);
    arguments.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  morvex::ProgramState state;
  morvex::RegisterOptions(state);
  morvex::testing::TestConsole console;
  const morvex::ParseResult parsed = morvex::ParseCommandLine(state, console, arguments, false);

  const morvex::RunOptions& options = state.runOptions;
  // A rejected value is reported on a line of its own.
  if (parsed == morvex::ParseResult::kValueRejected && console.text.find(" must be ") == std::string::npos)
    std::abort();
  if (options.alphaThreshold < 0 || options.alphaThreshold > 256) std::abort();
  // A palette is an .act file unless it is the game's own picture or archive.
  if (!IsEmptyOrEndsWith(options.palettePath, ".act") && !IsEmptyOrEndsWith(options.palettePath, ".pcx") &&
      !IsEmptyOrEndsWith(options.palettePath, ".pak")) {
    std::abort();
  }
  if (!IsEmptyOrEndsWith(options.lookupPath, ".dat")) std::abort();
  if (!IsEmptyOrEndsWith(options.bspPath, ".bsp")) std::abort();
  if (!options.folderPath.empty() && !options.folderPath.ends_with('/')) std::abort();
  if ((options.switches & ~(morvex::SwitchReplace | morvex::SwitchSkip | morvex::SwitchSubFolders |
                            morvex::SwitchNoCheck | morvex::SwitchSet16 | morvex::SwitchUpdate)) != 0) {
    std::abort();
  }
  if (console.Color() != morvex::kColorLightGrey) std::abort();
  return 0;
}
