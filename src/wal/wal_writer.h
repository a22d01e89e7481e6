#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "wal/mip_levels.h"
#include "wal/surface_sidecar.h"

namespace morvex {

class Console;
struct Palette;
struct PixelImage;

// Where the fields of a WAL file lie; numbers are unsigned 32-bit little-endian.
namespace wal_layout {
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kWidthOffset = 32;
constexpr std::size_t kHeightOffset = 36;
constexpr std::size_t kMipOffsetsOffset = 40;  // one word for each level
constexpr std::size_t kNextFrameOffset = 56;
constexpr std::size_t kFlagsOffset = 88;
constexpr std::size_t kContentsOffset = 92;
constexpr std::size_t kValueOffset = 96;
constexpr std::size_t kHeaderSize = 100;
constexpr unsigned kMipLevels = kMipLevelCount;
}  // namespace wal_layout

// PrepareWal and StoreWal results.
enum class [[nodiscard]] WalResult {
  kReady,        // PrepareWal: the texture is ready to store
  kWritten,      // StoreWal: the file is in place
  kNotWritten,   // no free handle, no path, or the file could not be written
  kNameTooLong,  // the texture name does not fit its header field
};

// The three surface words of a WAL header: the defaults that map editors and
// compilers give every face using the texture.
struct SurfaceHeader {
  std::uint32_t flags = 0;
  std::uint32_t contents = 0;
  std::int32_t value = 0;
};

// A texture ready to be stored.
struct WalTexture {
  std::string path;                 // ".wal" appended when it was missing
  std::string name;                 // the texture's name, without padding
  std::string nextFrameName;        // without padding; empty when there is none
  std::vector<std::uint8_t> bytes;  // the whole file; empty when it could not be built
  SurfaceValues given;              // the header values its sidecar gave
};

// The whole WAL file: the header with the two 32-byte names as given and the
// surface words `surface`, then the four mip levels of ConvertMipLevels. False
// when the record is inconsistent or the file would pass 4 GiB.
bool BuildWal(const PixelImage& image, std::string_view textureName, std::string_view nextFrameName,
              const Palette& palette, std::int32_t alphaThreshold, std::vector<std::uint8_t>& bytes,
              const SurfaceHeader& surface = {}, Downscale scale = {});

// Rewrites the surface words of a built WAL file; nothing for a file shorter than its header.
void SetSurfaceHeader(std::vector<std::uint8_t>& bytes, const SurfaceHeader& surface);

// Everything about the texture for `image` at `path` that the image, the path
// and the sidecar's values decide: the final path, the two names (looking for
// the next frame's files beside it, unless `given` names the next frame) and
// the finished bytes, whose surface words are those `given`, 0 for the others,
// and whose size is the picture's divided by `scale`.
// Prints and writes nothing, so that it may run on any thread.
// WalResult::kReady, WalResult::kNameTooLong, or WalResult::kNotWritten for an empty path.
WalResult PrepareWal(FileSystem& files, const PixelImage& image, std::string path, const Palette& palette,
                     std::int32_t alphaThreshold, WalTexture& texture, const SurfaceValues& given = {},
                     Downscale scale = {});

// Prints the texture's "Writing" and "Next frame" lines and writes it. The file
// appears whole or not at all: it is written beside the target and renamed into
// place. A failed write prints a line for a temporary file it could not remove.
WalResult StoreWal(Console& console, FileSystem& files, const WalTexture& texture);
// The same for a caller that has just looked the texture's path up (`target`
// says what it found) and may have its file written ahead in `staged`, which
// is then moved into place and not written again. A texture that carries what
// only the file it replaces held (Durability::kOnlyCopy) is written anew,
// flushed, whatever was staged.
WalResult StoreWal(Console& console, FileSystem& files, const WalTexture& texture, StagedFile& staged, Target target,
                   Durability durability);

// Writes the texture's file beside its path ahead of StoreWal, on any thread,
// as a file that a later run makes again: not flushed. False, with nothing
// staged, when it cannot be written; a temporary that cannot be removed is
// named in `leftBehind`.
[[nodiscard]] bool StageWal(FileSystem& files, const WalTexture& texture, StagedFile& staged, std::string& leftBehind);

}  // namespace morvex
