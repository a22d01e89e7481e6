/*
 * Copies the arguments, argv[0] included, into strings the caller owns.
 */
#include "platform/command_line.h"

namespace morvex {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace morvex
