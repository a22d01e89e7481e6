#include "wal/texture_names.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "files/name_suffix.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

constexpr std::string_view kTexturesFolder = "textures/";
constexpr std::string_view kInnerTexturesFolder = "/textures/";

// Where the file part of a path begins: after its last "/".
std::size_t FileStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// What follows the path's own textures folder: its last "/textures/", or its
// leading "textures/". Letter case is exact unless `anyCase`.
std::optional<std::string_view> AfterTexturesFolder(std::string_view path, bool anyCase) {
  std::string folded(path);
  if (anyCase) {
    // The folder's name is ASCII: lower-casing ASCII alone keeps every offset.
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  const std::size_t inside = folded.rfind(kInnerTexturesFolder);
  if (inside != std::string::npos) return path.substr(inside + kInnerTexturesFolder.size());
  if (folded.starts_with(kTexturesFolder)) return path.substr(kTexturesFolder.size());
  return std::nullopt;
}

// A path that does not start from the current folder: rooted, or on a drive.
bool IsAbsolute(std::string_view path) {
  return path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

// `path` read from `folder`, as "/" and its folders with "." and ".." resolved,
// so that climbing out of a textures folder leaves it.
std::string Joined(std::string_view folder, std::string_view path) {
  std::vector<std::string_view> parts;
  for (const std::string_view text : {folder, path}) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      const std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  }
  std::string joined;
  for (const std::string_view part : parts) joined.append("/").append(part);
  return joined;
}

// The WAL path below its textures folder, as the system resolves the path: the
// folder written to is the one named. A path that names none is looked at
// from the current folder, which may lie inside one; failing that too, the
// texture is named after its file alone. Where the system matches names
// without regard to case, so is the textures folder found.
std::string BelowTexturesFolder(FileSystem& files, std::string_view typed) {
  const std::string walPath = files.ResolvedPath(typed);
  const bool anyCase = files.NameKey("textures") == files.NameKey("TEXTURES");
  if (const auto below = AfterTexturesFolder(walPath, anyCase)) return std::string(*below);
  if (!IsAbsolute(walPath)) {
    const std::string joined = Joined(files.CurrentDirectory(), walPath);
    if (const auto below = AfterTexturesFolder(joined, anyCase)) return std::string(*below);
  }
  return walPath.substr(FileStart(walPath));
}

std::string Padded(std::string_view name) {
  std::string field(name.substr(0, kTextureNameSize));
  field.resize(kTextureNameSize, '\0');
  return field;
}

bool FileExists(FileSystem& files, std::string_view folder, std::string_view name) {
  std::string pattern(folder);
  pattern.append(name).append(".*");
  for (const DirectoryEntry& entry : files.List(pattern)) {
    if (IsPresentFile(entry)) return true;
  }
  return false;
}

}  // namespace

std::string WalPathFor(std::string_view imagePath) { return ReplaceExtension(imagePath, "wal"); }

std::string RelativeTextureName(FileSystem& files, std::string_view walPath) {
  std::string relative = BelowTexturesFolder(files, walPath);
  const std::size_t dot = relative.rfind('.');
  relative.resize(dot == std::string::npos ? 0 : dot);
  return relative;
}

bool MakeTextureNames(FileSystem& files, std::string_view walPath, std::string& textureName,
                      std::string& nextFrameName) {
  std::string name = RelativeTextureName(files, walPath);
  textureName = Padded(name);
  nextFrameName = Padded({});
  if (name.size() > kLongestTextureName) return false;

  const std::size_t filePart = FileStart(name);
  const std::size_t digit = filePart + 1;
  if (digit >= name.size() || name[filePart] != '+' || name[digit] < '0' || name[digit] > '9') return true;

  // The other frames lie beside the texture.
  const std::string_view folder = walPath.substr(0, FileStart(walPath));
  name[digit] = static_cast<char>('0' + (name[digit] - '0' + 1) % 10);
  const std::string_view frame = std::string_view(name).substr(filePart);
  if (!FileExists(files, folder, frame)) {
    name[digit] = '0';
    if (!FileExists(files, folder, frame)) return true;
  }
  nextFrameName = Padded(name);
  return true;
}

}  // namespace morvex
