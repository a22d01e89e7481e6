#include "run/bsp_textures.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cmdline/run_options.h"
#include "files/map_file.h"
#include "files/name_suffix.h"
#include "files/space_trim.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

// The record's name: its first 31 bytes up to the first zero byte (the rest is
// padding), without leading spaces and without trailing spaces.
std::string TextureName(std::span<const std::uint8_t> record) {
  std::string name;
  for (std::size_t i = 0; i < kTexInfoNameLength; ++i) {
    const std::uint8_t byte = record[kTexInfoNameOffset + i];
    if (byte == 0) break;
    name.push_back(static_cast<char>(byte));
  }
  return std::string(TrimSpaces(name));
}

// A name that would make the run read and write outside the folder: absolute,
// climbing with "..", or naming a drive.
bool IsUnsafeName(std::string_view name) {
  if (name.starts_with('/') || name.starts_with('\\')) return true;
  if (name.find(':') != std::string_view::npos) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find_first_of("/\\", start);
    if (name.substr(start, end - start) == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

// The extensions of a texture's picture, in the order they are tried.
constexpr std::array<std::string_view, 7> kPictureExtensions = {".tga", ".png", ".jpg", ".jpeg",
                                                                ".bmp", ".pcx", ".gif"};

// The entries of each folder a map's textures are looked for in, listed once.
class FolderListings {
 public:
  explicit FolderListings(FileSystem& files) : files_(files) {}

  const std::vector<DirectoryEntry>& Of(const std::string& folder) {
    const auto [listing, added] = listings_.try_emplace(folder);
    if (added) listing->second = files_.List(folder + "*");
    return listing->second;
  }

 private:
  FileSystem& files_;
  std::map<std::string, std::vector<DirectoryEntry>> listings_;
};

// The entry of `listing` named `name`, a folder or a present file as `folder`
// asks: the one of exactly that name, else, unless `exactOnly`, the first (in
// byte order) whose name differs in letter case alone.
const DirectoryEntry* Named(const std::vector<DirectoryEntry>& listing, std::string_view name, bool folder,
                            bool exactOnly) {
  const auto fits = [folder](const DirectoryEntry& entry) {
    return folder ? (entry.attributes & kAttributeDirectory) != 0 : IsPresentFile(entry);
  };
  // A listing is sorted by its names' bytes.
  const auto exact = std::lower_bound(listing.begin(), listing.end(), name,
                                      [](const DirectoryEntry& entry, std::string_view n) { return entry.name < n; });
  if (exact != listing.end() && exact->name == name && fits(*exact)) return &*exact;
  if (exactOnly) return nullptr;
  for (const DirectoryEntry& entry : listing) {
    if (EqualsAsciiCaseBlind(entry.name, name) && fits(entry)) return &entry;
  }
  return nullptr;
}

// The texture's picture below `folderPath`, as the folders spell it, so that
// both systems list it once and under one spelling: its .tga, or when there is
// none its picture in the first of the other formats that has one. The game
// finds its files in any letter case, and maps name them so: where no picture
// has exactly the texture's name, the name's folders and then the picture are
// matched without regard to case, extensions in the same order. Nothing when no
// picture exists.
std::optional<std::string> TexturePicture(FolderListings& listings, std::string_view folderPath,
                                          std::string_view name) {
  std::string folder(folderPath);
  std::size_t start = 0;
  // A backslash parts folders too, as on Windows, so that both systems read a name alike.
  for (std::size_t slash = name.find_first_of("/\\"); slash != std::string_view::npos;
       slash = name.find_first_of("/\\", start)) {
    const std::string_view part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") {
      folder.append(part).push_back('/');
      continue;
    }
    const DirectoryEntry* entry = Named(listings.Of(folder), part, true, false);
    if (entry == nullptr) return std::nullopt;
    folder.append(entry->name).push_back('/');
  }
  const std::string_view stem = name.substr(start);
  const std::vector<DirectoryEntry>& listing = listings.Of(folder);
  for (const bool exactOnly : {true, false}) {
    for (const std::string_view extension : kPictureExtensions) {
      if (const DirectoryEntry* entry = Named(listing, std::string(stem).append(extension), false, exactOnly)) {
        return folder + entry->name;
      }
    }
  }
  return std::nullopt;
}

// The line for a texture that has no picture: its path without an extension,
// and the extensions looked for.
std::string NoPictureLine(std::string_view folderPath, std::string_view name) {
  std::string line(PrintableName(std::string(folderPath).append(name)));
  line.append(": no image found (tried");
  for (std::size_t i = 0; i < kPictureExtensions.size(); ++i) {
    line.append(i == 0 ? " " : i + 1 == kPictureExtensions.size() ? " and " : ", ").append(kPictureExtensions[i]);
  }
  return line.append(", in any letter case)");
}

// A picture is listed once, compared as the file system compares names: where
// case does not count, a second spelling would convert the same file again.
void AddTextureNames(Console& console, FileSystem& files, std::string_view folderPath,
                     std::span<const std::uint8_t> lump, SourceList& sourceList) {
  std::unordered_set<std::string> listed;
  for (const std::string& entry : sourceList) listed.insert(files.NameKey(entry));
  std::unordered_set<std::string> missing;
  FolderListings listings(files);
  const std::size_t records = lump.size() / kTexInfoRecordSize;
  for (std::size_t i = 0; i < records; ++i) {
    const std::string name = TextureName(lump.subspan(i * kTexInfoRecordSize, kTexInfoRecordSize));
    if (IsUnsafeName(name)) {
      std::string line = "Skipping unsafe texture name \"";
      line.append(PrintableName(name)).append("\"");
      console.WriteLine(line);
      continue;
    }
    std::optional<std::string> path = TexturePicture(listings, folderPath, name);
    if (!path) {
      if (missing.insert(name).second) console.WriteLine(NoPictureLine(folderPath, name));
      continue;
    }
    if (listed.insert(files.NameKey(*path)).second) sourceList.push_back(std::move(*path));
  }
}

}  // namespace

void AddBspTextures(Console& console, FileSystem& files, RunOptions& options, SourceList& sourceList) {
  LoadedMap map;
  const MapResult result = LoadMapFile(console, files, map, options.bspPath, kTexInfoLump);
  if (result != MapResult::kLoaded) {
    std::string line = "Couldn't load ";
    line.append(PrintableName(options.bspPath))
        .append(" (error ")
        .append(std::to_string(static_cast<int>(result)))
        .append(")");
    console.WriteLine(line);
    return;
  }
  AddTextureNames(console, files, options.folderPath, map.lumps[kTexInfoLump].data, sourceList);
  options.switches |= FromBsp;
}

}  // namespace morvex
