#pragma once

#include <string_view>

namespace morvex {

// Arithmetic of a Windows console window: its buffer cells and its character
// attributes. Kept out of the Windows console itself, with nothing of the
// system in it, so that it is tested on every system without a real console.

// A character cell of the window's buffer, counted from 0.
struct CellPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CellPosition&) const = default;
};

// Where text of `cells` cells began that ends with the cursor at `end`, in a
// buffer `width` cells wide whose long lines continue on the next row (the cursor
// moves to the next row as soon as the last cell of a row is written). Text that
// began above the buffer's first row is taken to begin at its start.
CellPosition WrappedTextStart(CellPosition end, int cells, int width);

// The cells that UTF-8 `text` takes in a window: two for each East Asian wide
// or fullwidth character (CJK ideographs, kana, Hangul, fullwidth forms, emoji),
// one for any other character and for each byte that starts no character.
// Continuation bytes take none, so text split inside a character counts it once.
int TextCells(std::string_view text);

// The character attributes that show foreground `color` (0 to 15: bit 0 blue,
// 1 green, 2 red, 3 bright) over the background of `original`.
int ForegroundAttributes(int original, int color);

}  // namespace morvex
