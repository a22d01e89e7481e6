#pragma once

#include <cstdint>
#include <vector>

#include "texture/palette.h"

namespace morvex {

// Fills `table` with the nearest palette index of every key, as the search gives
// it (equal distances to the lowest index): 16,777,216 bytes for Key24 keys, or
// 65,536 bytes for Key16 keys, whose fields stand for channels field * 15 (0 to
// 465) and whose upper half repeats the lower. An empty palette gives zeros.
void BuildColorTable(const Palette& palette, bool sixteenBit, ColorTable& table);

}  // namespace morvex
