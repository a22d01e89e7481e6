#pragma once

#include <string_view>

namespace morvex::testing {

// The usage sheet of the fourteen standard options, descriptions at column 28:
// the one place the tests write the option table out. Other tests take the
// entries from the program's registered table, or their lines from this sheet.
inline constexpr std::string_view kUsageSheet =
    "Syntax: MORVEX.EXE [Commands]\n"
    "   -Help                   Show usage sheet\n"
    "   -Replace                Always overwrite existing files\n"
    "   -SKip                   Never overwrite existing files\n"
    "   -SubFolders             Also parse sub folders\n"
    "   -NoCheck                Do not check texture dimensions\n"
    "   -Set16                  Use 16-bit conversion instead of 24\n"
    "   -SetAlpha <Threshold>   Alpha transparency threshold\n"
    "   -LookUp <File>          Color conversion table\n"
    "   -PALette <File>         .ACT palette file (required)\n"
    "   -Folder <Path>          Source directory\n"
    "   -Source <File>          Source .BSP\n"
    "   -Update                 Overwrite only out-of-date files\n"
    "   -PreView <File>         HTML page showing the textures\n"
    "   -DownScale <Divisor>    Divide texture sides by 2, 4, ... 64\n"
    "\n"
    "For more information, please see the readme file.\n";

// Must stay equal to the last line of kUsageSheet without its line end, or the full comparison
// fails.
inline constexpr std::string_view kUsageFooter = "For more information, please see the readme file.";

}  // namespace morvex::testing
