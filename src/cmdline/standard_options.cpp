#include "cmdline/standard_options.h"

#include "cmdline/option_handlers.h"
#include "cmdline/option_table.h"
#include "cmdline/program_state.h"

namespace morvex {

void RegisterOptions(ProgramState& state) {
  OptionTable& table = state.optionTable;
  std::uint32_t* switches = &state.runOptions.switches;
  AddOption(table, "-Help", nullptr, nullptr, "0", "Show usage sheet");
  AddOption(table, "-Replace", switches, nullptr, "1", "Always overwrite existing files");
  AddOption(table, "-SKip", switches, nullptr, "64", "Never overwrite existing files");
  AddOption(table, "-SubFolders", switches, nullptr, "2", "Also parse sub folders");
  AddOption(table, "-NoCheck", switches, nullptr, "4", "Do not check texture dimensions");
  AddOption(table, "-Set16", switches, nullptr, "16", "Use 16-bit conversion instead of 24");
  AddOption(table, "-SetAlpha", nullptr, HandleSetAlpha, "VAL:Threshold", "Alpha transparency threshold");
  AddOption(table, "-LookUp", nullptr, HandleLookUp, "DAT:File", "Color conversion table");
  AddOption(table, "-PALette", nullptr, HandlePalette, "PAL:File", ".ACT palette file (required)");
  AddOption(table, "-Folder", nullptr, HandleFolder, "DIR:Path", "Source directory");
  AddOption(table, "-Source", nullptr, HandleSource, "BSP:File", "Source .BSP");
}

}  // namespace morvex
