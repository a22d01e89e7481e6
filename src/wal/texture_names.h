#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvex {

class FileSystem;

// Bytes of each name field in a WAL header.
constexpr std::size_t kTextureNameSize = 32;
// The longest name a field holds: the game, its tools and the map compilers
// all read a name up to a zero byte, which the field must keep room for.
constexpr std::size_t kLongestTextureName = kTextureNameSize - 1;

// The texture written for a source image: beside it, its last extension replaced
// by "wal" ("a/wall.final.png" gives "a/wall.final.wal"); a file name without a
// dot keeps its whole name ("textures/png" gives "textures/png.wal").
std::string WalPathFor(std::string_view imagePath);

// The texture's name as the game knows it, without padding: the WAL path below
// its textures folder with the extension cut off ("/x/textures/walls/brick.wal"
// gives walls/brick). The textures folder is the last "/textures/" of the path,
// or a path's leading "textures/"; a relative path with neither is read from the
// current folder (from .../textures/e1u1, "./floor.wal" gives e1u1/floor). A path
// that still has none names the texture after its file alone.
std::string RelativeTextureName(FileSystem& files, std::string_view walPath);

// The two 32-byte, NUL-padded header names of the texture at `walPath`. An
// animation frame (a file part "+<digit>...") names the next frame when a file of
// that name, with any extension, exists beside it, wrapping to frame 0 when the
// next one is missing. False when the name is longer than kLongestTextureName:
// it is then cut to the field, and no next frame is looked for.
bool MakeTextureNames(FileSystem& files, std::string_view walPath, std::string& textureName,
                      std::string& nextFrameName);

}  // namespace morvex
