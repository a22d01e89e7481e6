#pragma once

#include <string_view>

#include "files/source_list.h"

namespace morvex {

class FileSystem;

// Appends folder + name for every image file directly in `folder` (which ends in "/").
void ListFolderImages(FileSystem& files, std::string_view folder, std::string_view filter,
                      SourceList& sourceList);

}  // namespace morvex
