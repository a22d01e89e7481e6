#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morvex::testing {

struct BinaryRun {
  std::string output;  // standard output and standard error, interleaved
  int status = -1;     // exit status, or -1 when the program did not exit normally
};

// Runs the built program in `folder` with `arguments`, `input` as its standard
// input (a pipe, so not a terminal) and its output captured, with the
// `environment` settings ("NAME=value") added to its own. A run still going
// after two minutes is killed. A non-zero `addressSpaceLimit` caps the bytes of
// address space the run may map, so that the system refuses memory beyond it.
BinaryRun RunBinary(const std::vector<std::string>& arguments, const std::string& folder, const std::string& input = "",
                    const std::vector<std::string>& environment = {}, std::size_t addressSpaceLimit = 0);

}  // namespace morvex::testing
