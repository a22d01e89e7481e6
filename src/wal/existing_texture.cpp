/*
 * Examines the file a new texture is about to replace, so that settings in its header can be
 * carried over and an identical file recognised. ReadExistingTexture opens the file and fills the
 * ExistingTexture that the other two functions work from. KeepReplacedHeader edits the new
 * texture's bytes, so a comparison meant to cover the carried-over values has to come after it.
 * HoldsExactly uses up the open file and can answer true only once per read.
 */
#include "wal/existing_texture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "wal/texture_names.h"

namespace morvex {

ExistingTexture ReadExistingTexture(FileSystem& files, std::string_view path,
                                    const std::optional<DirectoryEntry>& entry) {
  ExistingTexture existing;
  if (!entry || !IsPresentFile(*entry)) return existing;
  // Holds for each early return below, until the header has been read.
  existing.state = ExistingTexture::State::kUnreadable;
  if (files.OpenRead(path, existing.file) != OpenStatus::kOpened) return existing;
  existing.length = existing.file->Length();
  if (existing.length < 0) return existing;
  std::array<std::uint8_t, wal_layout::kHeaderSize> header{};
  const std::size_t read = existing.file->ReadAt(0, header);
  // A short read passes only when the file itself ends there: 10 bytes of a 10-byte file go on to
  // the layout check, 10 bytes of a 5000-byte file leave it unreadable.
  if (read < header.size() && read < static_cast<std::uint64_t>(existing.length)) return existing;
  const auto bytes = std::span(header).first(read);
  existing.state = CheckWalLayout(bytes, static_cast<std::uint64_t>(existing.length)) == WalReadResult::kRead
                       ? ExistingTexture::State::kWhole
                       : ExistingTexture::State::kDamaged;
  // A header that would describe a longer file is a cut texture's own; any
  // other (zeros, text, another format) says nothing.
  if (CheckWalLayout(bytes, UINT64_MAX) == WalReadResult::kRead) {
    existing.header.emplace();
    static_cast<void>(ReadWalHeader(bytes, *existing.header));
  }
  return existing;
}

bool KeepReplacedHeader(WalTexture& texture, const ExistingTexture& existing) {
  const SurfaceValues& given = texture.given;
  if (texture.bytes.size() < wal_layout::kHeaderSize || !existing.header) return false;
  const WalContents& old = *existing.header;
  // Copied before the edits, since an old value equal to the new one must not count as a change.
  const std::vector<std::uint8_t> before(texture.bytes.begin(), texture.bytes.begin() + wal_layout::kHeaderSize);
  SetSurfaceHeader(texture.bytes, {given.flags.value_or(old.flags), given.contents.value_or(old.contents),
                                   given.value.value_or(old.value)});
  if (!given.animation && texture.nextFrameName.empty() && !old.nextFrame.empty()) {
    // The name is set along with the header bytes so that the two agree.
    texture.nextFrameName = old.nextFrame;
    std::copy_n(old.nextFrame.begin(), std::min(old.nextFrame.size(), kTextureNameSize),
                texture.bytes.begin() + wal_layout::kNextFrameOffset);
  }
  return !std::equal(before.begin(), before.end(), texture.bytes.begin());
}

bool HoldsExactly(ExistingTexture& existing, std::span<const std::uint8_t> bytes) {
  // Taken into a local, the file is closed on every return, the length mismatch included.
  const std::unique_ptr<File> file = std::move(existing.file);
  // A file of another length differs without a read.
  if (!file || existing.length < 0 || static_cast<std::uint64_t>(existing.length) != bytes.size()) return false;
  std::vector<std::uint8_t> held;
  return ReadWholeFile(*file, held) && std::equal(held.begin(), held.end(), bytes.begin(), bytes.end());
}

}  // namespace morvex
