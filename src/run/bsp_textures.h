#pragma once

#include "files/source_list.h"

namespace morvex {

class Console;
class FileSystem;
struct RunOptions;

// Appends folderPath + name + ".tga" for each distinct texture name of the map at
// options.bspPath, in the order the map first names them, and sets FromBsp. Names
// are distinct as the file system tells them apart (FileSystem::NameKey): where it
// matches without regard to case, the first spelling is kept. A texture without a
// .tga takes its picture in the first of .png, .jpg, .jpeg, .bmp, .pcx and .gif
// that exists. A map
// that fails to load is reported and leaves the list and FromBsp as they were.
// Names that would reach outside the folder are reported and passed over.
void AddBspTextures(Console& console, FileSystem& files, RunOptions& options, SourceList& sourceList);

}  // namespace morvex
