#pragma once

namespace morvex {

// Why the last write, create or rename of a file failed on this thread, as far
// as a user can do something about it.
enum class WriteProblem { kUnknown, kDiskFull, kReadOnly, kTooLarge, kNoFolder, kNotAFile };

// Noted by the file systems where such a call fails; each thread has its own.
void NoteWriteProblem(WriteProblem problem);
WriteProblem LastWriteProblem();

// A few words for the user: "disk full", "read-only", "file too large", "no such
// folder", "not a file" (a folder or a device has the name), or "write failed"
// when nothing more is known.
const char* WriteProblemText(WriteProblem problem);

}  // namespace morvex
