#include "run/bsp_textures.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "cmdline/run_options.h"
#include "files/map_file.h"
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

// The texture's .tga, or when there is none its picture in another of the
// image formats, looked up as the folder listing matches names (exactly on
// Linux, in any letter case on Windows). With no picture at all, the .tga is
// kept so that the run reports it.
std::string TexturePicture(FileSystem& files, std::string_view folderPath, std::string_view name) {
  std::string stem(folderPath);
  stem.append(name);
  for (const std::string_view extension : {".tga", ".png", ".jpg", ".jpeg", ".bmp", ".pcx", ".gif"}) {
    std::string path = stem + std::string(extension);
    const auto entry = files.Find(path);
    if (entry && IsPresentFile(*entry)) return path;
  }
  return stem.append(".tga");
}

// A name is listed once, compared as the file system compares names: where case
// does not count, a second spelling would convert the same file again.
void AddTextureNames(Console& console, FileSystem& files, std::string_view folderPath,
                     std::span<const std::uint8_t> lump, SourceList& sourceList) {
  std::unordered_set<std::string> listed;
  for (const std::string& entry : sourceList) listed.insert(files.NameKey(entry));
  const std::size_t records = lump.size() / kTexInfoRecordSize;
  for (std::size_t i = 0; i < records; ++i) {
    const std::string name = TextureName(lump.subspan(i * kTexInfoRecordSize, kTexInfoRecordSize));
    if (IsUnsafeName(name)) {
      std::string line = "Skipping unsafe texture name \"";
      line.append(PrintableName(name)).append("\"");
      console.WriteLine(line);
      continue;
    }
    std::string path = TexturePicture(files, folderPath, name);
    if (listed.insert(files.NameKey(path)).second) sourceList.push_back(std::move(path));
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
