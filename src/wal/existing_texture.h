#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/file_system.h"
#include "wal/wal_reader.h"

namespace morvex {

// The file at a texture's path before the run writes it, as far as the
// decisions about it need: whether it is a whole WAL and what its header holds.
struct ExistingTexture {
  enum class State {
    kNone,        // no file there
    kUnreadable,  // a file that cannot be opened or read
    kDamaged,  // not a whole WAL: empty, shorter than a header, or a header (all zeros, say) that does not describe it
    kWhole,
  };
  State state = State::kNone;
  // Names, sides and surface values, no levels: from a header that describes
  // a WAL, a cut file's included, so that what it still says is kept.
  std::optional<WalContents> header;
  std::int64_t length = 0;
  std::unique_ptr<File> file;  // open while the file may still be compared; closed before it is replaced
};

// Looks at the file at `path`, `entry` being what a lookup of it has just
// found: opens it and reads its header. The file stays open for HoldsExactly.
ExistingTexture ReadExistingTexture(FileSystem& files, std::string_view path,
                                    const std::optional<DirectoryEntry>& entry);

// For a texture about to replace `existing`: each surface word that its
// sidecar did not give is taken from that file's header, and so is the next
// frame when neither the sidecar nor the +N names give one, so that values and
// chains set with another tool, or by a sidecar since removed, survive a new
// conversion. A file without a header gives none. True when that changed the
// texture's bytes.
bool KeepReplacedHeader(WalTexture& texture, const ExistingTexture& existing);

// Whether the whole file holds exactly `bytes`; closes it.
bool HoldsExactly(ExistingTexture& existing, std::span<const std::uint8_t> bytes);

}  // namespace morvex
