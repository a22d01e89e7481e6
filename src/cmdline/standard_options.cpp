/*
 * Fills the option table with one call per option, which fixes its name, help text and effect. The
 * switch options share one word of the run options, each with its own bit, and the value options
 * name the handler that stores their value. The table has to be filled before a command line is
 * matched against it or the usage sheet is printed.
 */
#include "cmdline/standard_options.h"

#include "cmdline/option_handlers.h"
#include "cmdline/option_table.h"
#include "cmdline/program_state.h"
#include "cmdline/run_options.h"

namespace morvex {

void RegisterOptions(ProgramState& state) {
  OptionTable& table = state.optionTable;
  std::uint32_t* switches = &state.runOptions.switches;
  AddHelpOption(table, "-Help", "Show usage sheet");
  AddSwitchOption(table, "-Replace", switches, SwitchReplace, "Always overwrite existing files");
  // The capitals form the abbreviation, here "-SK"; spelled "-Skip" it would be "-S", the same as
  // that of "-Source".
  AddSwitchOption(table, "-SKip", switches, SwitchSkip, "Never overwrite existing files");
  AddSwitchOption(table, "-SubFolders", switches, SwitchSubFolders, "Also parse sub folders");
  AddSwitchOption(table, "-NoCheck", switches, SwitchNoCheck, "Do not check texture dimensions");
  // Upper-casing leaves digits unchanged too, so the abbreviation is "-S16".
  AddSwitchOption(table, "-Set16", switches, SwitchSet16, "Use 16-bit conversion instead of 24");
  AddValueOption(table, "-SetAlpha", HandleSetAlpha, "VAL:Threshold", "Alpha transparency threshold");
  AddValueOption(table, "-LookUp", HandleLookUp, "DAT:File", "Color conversion table");
  AddValueOption(table, "-PALette", HandlePalette, "PAL:File", ".ACT palette file (required)");
  AddValueOption(table, "-Folder", HandleFolder, "DIR:Path", "Source directory");
  AddValueOption(table, "-Source", HandleSource, "BSP:File", "Source .BSP");
  AddSwitchOption(table, "-Update", switches, SwitchUpdate, "Overwrite only out-of-date files");
  AddValueOption(table, "-PreView", HandlePreview, "HTM:File", "HTML page showing the textures");
  AddValueOption(table, "-DownScale", HandleDownScale, "DIV:Divisor", "Divide texture sides by 2, 4, ... 64");
}

}  // namespace morvex
