/*
 * Calls the option handlers directly, without the parser, and checks what each one stores in
 * RunOptions and prints. The path handlers share one table that names the handler, the values to
 * pass and the field to read back. The two number handlers, for the alpha threshold and the
 * divisor, have tests of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/option_handlers.h"
#include "cmdline/program_state.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::TestConsole;

// HandleSource replaces the last four characters unless they are .bsp in any case: "q2dm1" loses
// "2dm1" and becomes "q.bsp", and "maps/e1m1.bsp " loses "bsp " and keeps its dot. HandlePalette
// and HandleLookUp append instead, so "colors.pal" becomes "colors.pal.act". HandleFolder turns
// backslashes into slashes, trims the spaces around each part, resolves "." and "..", and ends the
// path with a slash unless nothing is left of it.
TEST(OptionHandlers, StorePathsWithTheirExtensions) {
  struct Case {
    OptionHandler handler;
    std::vector<std::string> values;  // one call per value, in order
    const char* printed;
    // Picks the member of RunOptions that the handler should fill, so one loop can check them all.
    std::string RunOptions::*field;
    const char* stored;
  } cases[] = {
      {HandleSource, {"q2dm1.bsp"}, "", &RunOptions::bspPath, "q2dm1.bsp"},
      {HandleSource, {"Q2DM1.BSP"}, "", &RunOptions::bspPath, "Q2DM1.BSP"},
      {HandleSource, {"q2dm1.map"}, "Forcing BSP filename.\n", &RunOptions::bspPath, "q2dm1.bsp"},
      {HandleSource, {"q2dm1"}, "Forcing BSP filename.\n", &RunOptions::bspPath, "q.bsp"},
      {HandleSource, {"bsp"}, "Forcing BSP filename.\n", &RunOptions::bspPath, ".bsp"},
      {HandleSource, {"maps/e1m1.bsp "}, "Forcing BSP filename.\n", &RunOptions::bspPath, "maps/e1m1..bsp"},
      {HandleSource, {"a.bsp", "b.map"}, "Forcing BSP filename.\n", &RunOptions::bspPath, "b.bsp"},
      {HandlePalette, {"quake2"}, "", &RunOptions::palettePath, "quake2.act"},
      {HandlePalette, {"Q2.ACT"}, "", &RunOptions::palettePath, "Q2.ACT"},
      {HandlePalette, {"colors.pal"}, "", &RunOptions::palettePath, "colors.pal.act"},
      {HandlePalette, {"act"}, "", &RunOptions::palettePath, "act.act"},
      // The game's own files take no .act.
      {HandlePalette, {"pics/colormap.pcx"}, "", &RunOptions::palettePath, "pics/colormap.pcx"},
      {HandlePalette, {"baseq2/PAK0.PAK"}, "", &RunOptions::palettePath, "baseq2/PAK0.PAK"},
      {HandlePalette, {"Colormap.Pcx"}, "", &RunOptions::palettePath, "Colormap.Pcx"},
      {HandlePalette, {"pak"}, "", &RunOptions::palettePath, "pak.act"},
      {HandlePalette, {"q2.pcx.bak"}, "", &RunOptions::palettePath, "q2.pcx.bak.act"},
      {HandleLookUp, {"table"}, "", &RunOptions::lookupPath, "table.dat"},
      {HandleLookUp, {"conv.DAT"}, "", &RunOptions::lookupPath, "conv.DAT"},
      {HandleFolder, {"textures\\base1"}, "", &RunOptions::folderPath, "textures/base1/"},
      {HandleFolder, {"."}, "", &RunOptions::folderPath, ""},
      {HandleFolder, {"/srv/q2/ textures "}, "", &RunOptions::folderPath, "/srv/q2/textures/"},
      {HandleFolder, {"base", "a/.."}, "", &RunOptions::folderPath, ""},
      // The page is written where it is asked for, with no extension added.
      {HandlePreview, {"build/preview"}, "", &RunOptions::previewPath, "build/preview"},
      {HandlePreview, {"old.html", "C:\\maps\\Page.HTM"}, "", &RunOptions::previewPath, "C:\\maps\\Page.HTM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.back());
    ProgramState state;
    TestConsole console;
    // The calls share one state and one console, so a later value must replace the earlier one,
    // while the printed text adds up over all calls.
    for (const std::string& value : c.values) c.handler(state, console, {value});
    EXPECT_EQ(console.text, c.printed);
    EXPECT_EQ(state.runOptions.*c.field, c.stored);
  }
}

TEST(HandleSetAlpha, RoundsHalvesToEven) {
  struct Case {
    const char* value;
    std::int32_t threshold;
  } cases[] = {
      {"0.5", 0}, {"1.5", 2}, {"128.5", 128}, {"255.5", 256}, {"256", 256}, {"&H80", 128}, {"abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ProgramState state;
    TestConsole console;
    HandleSetAlpha(state, console, {c.value});
    EXPECT_EQ(state.runOptions.alphaThreshold, c.threshold);
    EXPECT_EQ(console.text, "");
  }
}

TEST(HandleDownScale, StoresTheDivisorAsAWholeNumber) {
  // The first element names std::pair and so fixes the type of the list; the others are converted
  // to it. All the values are powers of two, because the parser refuses others before they are
  // stored. "&H40" is hexadecimal for 64.
  for (const auto& [value, divisor] : {std::pair{"1", 1u}, {"2.0", 2u}, {"&H40", 64u}, {"8", 8u}}) {
    SCOPED_TRACE(value);
    ProgramState state;
    TestConsole console;
    HandleDownScale(state, console, {value});
    EXPECT_EQ(state.runOptions.downScale, divisor);
    EXPECT_EQ(console.text, "");
  }
}

}  // namespace
}  // namespace morvex
