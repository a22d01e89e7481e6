/*
 * Lists one folder without descending and appends its image files to the caller's list, in the
 * order the listing gives.
 */
#include "run/folder_listing.h"

#include <string>

#include "files/image_extension.h"
#include "platform/file_system.h"

namespace morvex {

void ListFolderImages(FileSystem& files, std::string_view folder, std::string_view filter,
                      SourceList& sourceList) {
  const std::string pattern = std::string(folder) + "/*.*";
  for (const DirectoryEntry& entry : files.List(pattern)) {
    // Folders and system files are dropped even when their names end like an image's.
    if ((entry.attributes & (kAttributeDirectory | kAttributeSystem)) != 0) continue;
    if (HasImageExtension(entry.name, filter)) sourceList.push_back(std::string(folder) + entry.name);
  }
}

}  // namespace morvex
