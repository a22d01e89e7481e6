#pragma once

#include "files/source_list.h"

namespace morvex {

class Console;
class FileSystem;
struct RunOptions;

// Lists the picture of each distinct texture the map at options.bspPath names,
// below folderPath, in the map's order, and sets FromBsp.
// - A picture is the texture's .tga, else the first of .png, .jpg, .jpeg, .bmp,
//   .pcx and .gif; failing an exact name, one differing in letter case alone, as
//   the game finds it, spelled as the folders spell it and listed once.
// - A texture with no picture, and a name reaching outside the folder, are
//   reported on a line each and left out.
// - A map that fails to load is reported; the list and FromBsp stay as they were.
void AddBspTextures(Console& console, FileSystem& files, RunOptions& options, SourceList& sourceList);

}  // namespace morvex
