#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "color/palette.h"
#include "color/table_check.h"
#include "platform/thread_starter.h"

namespace morvex {

// The versions of the build's inner loop, for the instruction sets that widen
// it; every one gives the same bytes.
enum class TableBuildPath { kPortable, kAvx2, kAvx512 };

// Whether this processor (and this build) runs that version.
bool TableBuildPathSupported(TableBuildPath path);
// The widest supported version, found on the first call.
TableBuildPath FastestTableBuildPath();

// Fills `table` with the nearest opaque palette index of every key, as the search gives
// it (equal distances to the lowest index): 16,777,216 bytes for Key24 keys, or
// 65,536 bytes for Key16 keys, whose fields stand for channels field * 15 (0 to
// 465) and whose upper half repeats the lower. An empty palette gives zeros.
// Parts of the table are shared out between `threads` threads, the caller's
// included, the others from `starter`.
void BuildColorTable(const Palette& palette, bool sixteenBit, ColorTable& table, unsigned threads = 1,
                     TableBuildPath path = FastestTableBuildPath(), ThreadStarter& starter = SystemThreads());

// Reads piece.size() bytes of a table file from `offset` into `piece`; false when they
// could not all be read.
using TablePieceReader = std::function<bool(std::size_t offset, std::span<std::uint8_t> piece)>;

// Fills `table` with a table file's bytes through `read`, a mebibyte at a time
// in key order on the calling thread, while the other `threads` compare each
// part of the palette's own table (as BuildColorTable gives it) with the file's
// bytes as they arrive; the caller then checks what is left. Every key is held
// to its own byte. kUnchecked when the file could not be read to its end.
TableCheck ReadAndCheckColorTable(const Palette& palette, bool sixteenBit, ColorTable& table,
                                  const TablePieceReader& read, unsigned threads = 1,
                                  TableBuildPath path = FastestTableBuildPath(),
                                  ThreadStarter& starter = SystemThreads());

// BuildColorTable where the system may not grant the table's memory: false, with
// `table` left empty, when it does not.
bool BuildColorTableIfMemory(const Palette& palette, bool sixteenBit, ColorTable& table, unsigned threads);

}  // namespace morvex
