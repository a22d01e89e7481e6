#pragma once

#include <cstdint>
#include <string>

#include "files/overwrite_guard.h"

namespace morvex {

// Bits of RunOptions::switches.
constexpr std::uint32_t SwitchReplace = 1;
constexpr std::uint32_t SwitchSubFolders = 2;
constexpr std::uint32_t SwitchNoCheck = 4;
constexpr std::uint32_t SwitchSet16 = 16;
constexpr std::uint32_t FromBsp = 32;
constexpr std::uint32_t SwitchSkip = 64;
constexpr std::uint32_t SwitchUpdate = 128;

// The overwrite guard's choices that the switches give; the answers Always and
// Skip all come back through KeepOverwriteAnswers.
inline OverwriteChoices OverwriteChoicesOf(std::uint32_t switches) {
  return {(switches & SwitchReplace) != 0, (switches & SwitchSkip) != 0, (switches & SwitchUpdate) != 0};
}
inline void KeepOverwriteAnswers(const OverwriteChoices& choices, std::uint32_t& switches) {
  if (choices.replace) switches |= SwitchReplace;
  if (choices.skip) switches |= SwitchSkip;
}

// The parsed command line. An empty path means the option was not given.
struct RunOptions {
  std::uint32_t switches = 0;
  std::int32_t alphaThreshold = 0;  // 0 to 256
  std::string bspPath;
  std::string folderPath;
  std::string palettePath;
  std::string lookupPath;
  std::string previewPath;
  std::uint32_t downScale = 1;  // 1, 2, 4, ... 64: what the sides of a texture without sidecar sizes are divided by
};

}  // namespace morvex
