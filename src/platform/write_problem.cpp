/*
 * Remembers, for each thread, the last noted reason why a write failed, and puts a reason into
 * words; a note stays until the same thread makes another, so read it only after a failure.
 */
#include "platform/write_problem.h"

namespace morvex {
namespace {

thread_local WriteProblem lastProblem = WriteProblem::kUnknown;

}  // namespace

void NoteWriteProblem(WriteProblem problem) { lastProblem = problem; }

WriteProblem LastWriteProblem() { return lastProblem; }

const char* WriteProblemText(WriteProblem problem) {
  switch (problem) {
    case WriteProblem::kDiskFull: return "disk full";
    case WriteProblem::kReadOnly: return "read-only";
    case WriteProblem::kTooLarge: return "file too large";
    case WriteProblem::kNoFolder: return "no such folder";
    case WriteProblem::kNotAFile: return "not a file";
    case WriteProblem::kUnknown: break;
  }
  return "write failed";
}

}  // namespace morvex
