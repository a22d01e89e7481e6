#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace morvex {

// The name of one bit of a WAL's surface flags or contents: what a sidecar may
// write for it and what the preview page shows.
struct FlagName {
  std::string_view name;
  std::uint32_t bit;
};

// The game's surface flags, the map compilers' SKIP, and ALPHATEST, the fence
// textures of the later engines (ericw-tools reads the same names).
inline constexpr std::array<FlagName, 11> kSurfaceFlagNames = {{
    {"LIGHT", 0x1},
    {"SLICK", 0x2},
    {"SKY", 0x4},
    {"WARP", 0x8},
    {"TRANS33", 0x10},
    {"TRANS66", 0x20},
    {"FLOWING", 0x40},
    {"NODRAW", 0x80},
    {"HINT", 0x100},
    {"SKIP", 0x200},
    {"ALPHATEST", 0x2000000},
}};

inline constexpr std::array<FlagName, 22> kContentsNames = {{
    {"SOLID", 0x1},
    {"WINDOW", 0x2},
    {"AUX", 0x4},
    {"LAVA", 0x8},
    {"SLIME", 0x10},
    {"WATER", 0x20},
    {"MIST", 0x40},
    {"AREAPORTAL", 0x8000},
    {"PLAYERCLIP", 0x10000},
    {"MONSTERCLIP", 0x20000},
    {"CURRENT_0", 0x40000},
    {"CURRENT_90", 0x80000},
    {"CURRENT_180", 0x100000},
    {"CURRENT_270", 0x200000},
    {"CURRENT_UP", 0x400000},
    {"CURRENT_DOWN", 0x800000},
    {"ORIGIN", 0x1000000},
    {"MONSTER", 0x2000000},
    {"DEADMONSTER", 0x4000000},
    {"DETAIL", 0x8000000},
    {"TRANSLUCENT", 0x10000000},
    {"LADDER", 0x20000000},
}};

}  // namespace morvex
