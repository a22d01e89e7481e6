#pragma once

#include "files/source_list.h"

namespace morvex {

class Console;
class FileSystem;
struct RunOptions;

// Appends the picture of each distinct texture name of the map at
// options.bspPath below folderPath, in the order the map first names them, and
// sets FromBsp. A texture's picture is its .tga, or when there is none the first
// of .png, .jpg, .jpeg, .bmp, .pcx and .gif that exists; where none has exactly
// its name, the one whose folders and name differ in letter case alone, as the
// game finds it. The path is spelled as the folders spell it, and a picture is
// listed once, however many spellings name it. A texture with no picture is
// reported on one line and not listed. A map that fails to load is reported and
// leaves the list and FromBsp as they were. Names that would reach outside the
// folder are reported and passed over.
void AddBspTextures(Console& console, FileSystem& files, RunOptions& options, SourceList& sourceList);

}  // namespace morvex
