#pragma once

#include <string>
#include <vector>

namespace morvex {

// The process's arguments as UTF-8 texts, the program's name first. `argc` and
// `argv` are main's; a system whose own command line is wider than them reads
// that one instead, so that every character of an argument arrives.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace morvex
