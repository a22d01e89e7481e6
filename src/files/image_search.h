#pragma once

#include <string_view>

#include "files/source_list.h"

namespace morvex {

class Console;
class FileSystem;

// Appends folder + name for every image file directly in `folder` (which ends in "/").
void ListFolderImages(FileSystem& files, std::string_view folder, std::string_view filter, SourceList& sourceList);

// Fills `sourceList` (emptied first) with the images of `folderPath` and of every
// folder below it: the source folder first, then the others in case-blind order.
// A folder reached again through a link is searched only once, under the first
// path that met it breadth first, so every tree ends.
void FindImagesInSubFolders(Console& console, FileSystem& files, std::string_view folderPath, std::string_view filter,
                            SourceList& sourceList);

}  // namespace morvex
