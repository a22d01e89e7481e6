#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

class FileSystem;

// What a texture's sidecar says about its header, key by key; a key the sidecar
// leaves out stays empty, so the value comes from elsewhere.
struct SurfaceValues {
  std::optional<std::uint32_t> flags;
  std::optional<std::uint32_t> contents;
  std::optional<std::int32_t> value;
  std::optional<std::string> animation;  // the next frame's texture name, at most 31 bytes
  // The size the texture is mapped at, which its WAL is made: each side the
  // picture's divided by a power of two (SidecarDownscale).
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
};

enum class [[nodiscard]] SidecarResult {
  kRead,         // the values are filled in (all empty when there is no sidecar)
  kUnreadable,   // the file exists but could not be read whole, or passes 1 MiB
  kNotUtf8,      // text saved as UTF-16 or UTF-32
  kNotJson,      // a syntax error, or a number too large to hold
  kNotObject,    // valid JSON, but not an object of keys
  kWrongKind,    // a key holds a value of the wrong kind
  kUnknownName,  // a flag or contents name that is not in the table
  kOutOfRange,   // a number outside the 32 bits of its field
  kNameTooLong,  // an animation name that leaves no room for the zero byte that ends it
};

struct SidecarParse {
  SidecarResult result = SidecarResult::kRead;
  SurfaceValues values;  // when kRead
  // When kRead: what is read past, a line's end each (an unknown key, a key
  // given twice); the texture is written all the same.
  std::vector<std::string> warnings;
  std::string problem;  // otherwise: what is wrong, as the run's line ends ("unable to read!")
};

// The sidecar of the image at `imagePath`: its last extension replaced by
// "wal_json" ("textures/e1u1/water.png" gives "textures/e1u1/water.wal_json"); a
// file name without a dot keeps its whole name ("textures/png.wal_json").
std::string SidecarPathFor(std::string_view imagePath);

// The values of a sidecar's bytes, a JSON object with comments, read as the
// map compilers read it (the README gives the keys and their forms). "width"
// and "height" are only range-checked here: the picture tells whether they fit
// (SidecarDownscale). "color" is passed over; an unknown key or one given twice
// is a warning, not a failure.
SidecarParse ParseSurfaceSidecar(std::span<const std::uint8_t> bytes);

// The sidecar at `sidecarPath`, looked up as the file system matches names (so
// the ".wal_json" in exact case on Linux, in any case on Windows). No file
// there gives kRead with every value empty; any other entry of that name, a
// folder or a dangling link included, must be readable as a sidecar.
SidecarParse ReadSurfaceSidecar(FileSystem& files, std::string_view sidecarPath);

}  // namespace morvex
