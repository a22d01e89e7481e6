/*
 * Measures UTF-8 text in window cells, finds where wrapped text began and builds colour
 * attributes. TextCells cuts the text into characters by their lead bytes, decodes each one and
 * looks it up in a sorted range table for its width. WrappedTextStart walks back from the cursor
 * by a count of cells such as TextCells gives. No function keeps state, so they may be called in
 * any order.
 */
#include "platform/console_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace morvex {
namespace {

// The code points that Unicode's East Asian Width property gives as Wide or
// Fullwidth, in order, as closed ranges; the emoji blocks are taken whole,
// though Unicode leaves a few of their symbols narrow.
constexpr std::array<std::pair<char32_t, char32_t>, 59> kWideRanges{{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
}};

bool IsWide(char32_t c) {
  // Finds the first range that starts beyond `c`; only the one before it can hold `c`, which needs
  // the table sorted and free of overlaps. For 0x3042 that first range starts at 0x3400, and the
  // one before, 0x3041 to 0x33FF, holds it.
  const auto after = std::upper_bound(kWideRanges.begin(), kWideRanges.end(), c,
                                      [](char32_t value, const auto& range) { return value < range.first; });
  return after != kWideRanges.begin() && c <= std::prev(after)->second;
}

// The length of the UTF-8 sequence that `lead` starts, 0 for a continuation byte.
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  // Bytes from 0xF8 up begin no sequence and count as a length of 1, so that each takes a cell of
  // its own.
  return lead < 0xF8 ? 4 : 1;
}

}  // namespace

int TextCells(std::string_view text) {
  int cells = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0) {
      ++i;
      continue;
    }
    std::size_t whole = 1;
    // The mask keeps the payload bits of the lead: for length 3 it is 0x0F, so E3 81 82 starts as
    // 3 and grows to 0xC1, then 0x3042.
    char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    // Stops early at the end of the text or at a byte that continues nothing. The cut sequence
    // then takes one cell, and that byte is read afresh as a lead.
    while (whole < length && i + whole < text.size() && (static_cast<std::uint8_t>(text[i + whole]) & 0xC0) == 0x80) {
      c = c << 6 | (static_cast<std::uint8_t>(text[i + whole]) & 0x3Fu);
      ++whole;
    }
    cells += whole == length && IsWide(c) ? 2 : 1;
    i += whole;
  }
  return cells;
}

CellPosition WrappedTextStart(CellPosition end, int cells, int width) {
  if (width <= 0) return end;
  // Counts cells from the buffer's start: with the cursor at row 2, column 5, a width of 80 and
  // 100 cells, 165 - 100 = 65 gives row 0, column 65. The 64-bit product cannot overflow.
  const long long start = static_cast<long long>(end.row) * width + end.column - (cells > 0 ? cells : 0);
  if (start <= 0) return {};
  return {static_cast<int>(start / width), static_cast<int>(start % width)};
}

// Only the low four bits change: 0x17 with colour 12 becomes 0x1C.
int ForegroundAttributes(int original, int color) { return (original & ~0x0F) | (color & 0x0F); }

}  // namespace morvex
