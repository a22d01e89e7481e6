/*
 * Derives a texture's name from its path and, for a name whose file part starts with "+" and a
 * digit, the name of the frame that follows. Both come out as NUL-padded fields of fixed size, the
 * second all NULs when no next frame is found.
 */
#include "texture/texture_names.h"

#include "platform/file_system.h"

namespace morvex {
namespace {

constexpr std::string_view kTexturesFolder = "textures/";

// Length of the folder that texture names are relative to.
std::size_t RootLength(std::string_view walPath) {
  // The last match counts, and the 1 steps over its leading slash: "game/textures/e1/a.wal" gives
  // 4 + 1 + 9 = 14, where "e1" starts.
  const std::size_t inside = walPath.rfind("/textures/");
  if (inside != std::string_view::npos) return inside + 1 + kTexturesFolder.size();
  if (walPath.starts_with(kTexturesFolder)) return kTexturesFolder.size();
  const std::size_t slash = walPath.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string Padded(std::string_view name) {
  std::string field(name.substr(0, kTextureNameSize));
  field.resize(kTextureNameSize, '\0');
  return field;
}

bool FileExists(FileSystem& files, std::string_view root, std::string_view name) {
  std::string pattern(root);
  pattern.append(name).append(".*");
  for (const DirectoryEntry& entry : files.List(pattern)) {
    if (IsPresentFile(entry)) return true;
  }
  return false;
}

}  // namespace

std::string RelativeTextureName(std::string_view walPath) {
  const std::string_view relative = walPath.substr(RootLength(walPath));
  const std::size_t dot = relative.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(relative.substr(0, dot));
}

void MakeTextureNames(FileSystem& files, std::string_view walPath, std::string& textureName,
                      std::string& nextFrameName) {
  std::string name = RelativeTextureName(walPath);
  textureName = Padded(name);
  nextFrameName = Padded({});
  // A longer name was cut to fit its field, so it gets no next frame.
  if (name.size() > kTextureNameSize) return;

  const std::size_t slash = name.rfind('/');
  const std::size_t filePart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t digit = filePart + 1;
  if (digit >= name.size() || name[filePart] != '+' || name[digit] < '0' || name[digit] > '9') return;

  const std::string_view root = walPath.substr(0, RootLength(walPath));
  // After 9 comes 0. When "+4lava" is missing, "+3lava" goes back to "+0lava", and a lone "+0lava"
  // is followed by itself.
  name[digit] = static_cast<char>('0' + (name[digit] - '0' + 1) % 10);
  if (!FileExists(files, root, name)) {
    name[digit] = '0';
    if (!FileExists(files, root, name)) return;
  }
  nextFrameName = Padded(name);
}

}  // namespace morvex
