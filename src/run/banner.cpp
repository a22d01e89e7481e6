/*
 * Prints the program's banner to the console, its text lines centred between two rules.
 */
#include "run/banner.h"

#include <string>
#include <string_view>

#include "platform/console.h"
#include "run/version.h"

namespace morvex {
namespace {

// Writes `line` centred in the console window and ends the line.
void WriteCentered(Console& console, std::string_view line) {
  // Each half is rounded down by itself: a width of 80 and a line of 46 give 40 - 23 = 17 spaces.
  // A line wider than the window starts at the left edge.
  const int spaces = console.Width() / 2 - static_cast<int>(line.size()) / 2;
  if (spaces > 0) console.Write(std::string(static_cast<size_t>(spaces), ' '));
  console.WriteLine(line);
}

}  // namespace

void PrintBanner(Console& console) {
  console.WriteRule(false);
  WriteCentered(console, std::string("MORVEX ").append(kProgramVersion));
  WriteCentered(console, "Quake II wall textures from true-colour images");
  WriteCentered(console, "One hundred bucks to whoever recognize the layout I'm shamelessly ripping off.");
  console.WriteRule(true);
}

}  // namespace morvex
