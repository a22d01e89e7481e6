#include "platform/console_layout.h"

namespace morvex {

CellPosition WrappedTextStart(CellPosition end, int cells, int width) {
  if (width <= 0) return end;
  const long long start = static_cast<long long>(end.row) * width + end.column - (cells > 0 ? cells : 0);
  if (start <= 0) return {};
  return {static_cast<int>(start / width), static_cast<int>(start % width)};
}

int ForegroundAttributes(int original, int color) { return (original & ~0x0F) | (color & 0x0F); }

}  // namespace morvex
