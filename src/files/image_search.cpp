#include "files/image_search.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/image_extension.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/locale.h"

namespace morvex {
namespace {

// The folder path recorded for `name` inside `relative`. The name comes straight
// from a listing, so it has no "." components and only its final "/" is missing.
std::string SubFolderPath(std::string_view relative, std::string_view name) {
  std::string path(relative);
  path.append(name).append("/");
  return path;
}

// Only a plain folder is searched: one marked read-only, hidden, system or
// archive is left out with everything below it.
bool IsSearchedFolder(const DirectoryEntry& entry) {
  return entry.attributes == kAttributeDirectory && entry.name != "." && entry.name != "..";
}

// The source folder and every folder below it, breadth first, as paths relative
// to the source folder; the source folder itself is the empty text.
std::vector<std::string> CollectFolders(FileSystem& files, std::string_view folderPath) {
  std::vector<std::string> folders{std::string()};
  // Folders already taken, by identity: a link back to one of them would
  // otherwise make the list grow without end.
  std::set<FolderId> seen;
  if (const auto id = files.Identify(folderPath)) seen.insert(*id);

  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::string pattern(folderPath);
    pattern.append(folders[i]).append("*");
    for (const DirectoryEntry& entry : files.List(pattern)) {
      if (!IsSearchedFolder(entry)) continue;
      std::string relative = SubFolderPath(folders[i], entry.name);
      std::string full(folderPath);
      full.append(relative);
      // A folder that cannot be identified cannot be shown to be new.
      const auto id = files.Identify(full);
      if (!id || !seen.insert(*id).second) continue;
      folders.push_back(std::move(relative));
    }
  }
  return folders;
}

// Case-blind order on lower-cased bytes, compared unsigned (as std::string does),
// so a prefix comes first; equal keys keep their order.
void SortFolders(std::vector<std::string>& folders) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(folders.size());
  for (std::string& folder : folders) {
    std::string key = ToLower(folder);
    keyed.emplace_back(std::move(key), std::move(folder));
  }
  std::stable_sort(keyed.begin() + 1, keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < folders.size(); ++i) folders[i] = std::move(keyed[i].second);
}

}  // namespace

void ListFolderImages(FileSystem& files, std::string_view folder, std::string_view filter, SourceList& sourceList) {
  for (const DirectoryEntry& entry : files.List(std::string(folder) + "*")) {
    if (IsPresentFile(entry) && HasImageExtension(entry.name, filter))
      sourceList.push_back(std::string(folder) + entry.name);
  }
}

void FindImagesInSubFolders(Console& console, FileSystem& files, std::string_view folderPath, std::string_view filter,
                            SourceList& sourceList) {
  console.WriteLine("Searching for files in sub folders...");
  sourceList.clear();

  std::vector<std::string> folders = CollectFolders(files, folderPath);
  SortFolders(folders);

  for (const std::string& folder : folders)
    ListFolderImages(files, std::string(folderPath) + folder, filter, sourceList);
}

}  // namespace morvex
