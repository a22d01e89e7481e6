#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// The text of a file, empty when it cannot be read.
std::string FileText(const std::string& path);

// The text of the control-group file `name` ("cpu.max") for the process's own
// group of the unified hierarchy and for every group above it, whose limits
// hold as well: the nearest first. Groups without the file give empty texts.
std::vector<std::string> ControlGroupTexts(std::string_view name);

}  // namespace morvex
