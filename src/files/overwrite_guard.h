#pragma once

#include <optional>
#include <string_view>

namespace morvex {

class Console;
class FileSystem;
struct DirectoryEntry;

// How a run treats files that exist: the switches -Replace, -SKip and -Update.
// The answers Always and Skip all set `replace` or `skip` for the rest of the run.
struct OverwriteChoices {
  bool replace = false;
  bool skip = false;
  bool update = false;  // with neither of the others: decided by KnownContent::unchanged
};

// What the caller found the existing file to hold, for the decisions made
// without a question.
struct KnownContent {
  // Not a whole file of its kind (empty, zero-filled, cut short): it counts as
  // missing and is written without a question, whatever the choices say.
  // Unset, the guard opens the file and takes an empty one as damaged.
  std::optional<bool> damaged;
  // -Update: the whole file holds exactly what would be written. File times
  // play no part: a changed palette or option, or a new program, changes the
  // bytes whatever the times say.
  bool unchanged = false;
};

// Decides whether `fileName` may be written now; it never touches the file. True:
// the caller may write it, and an existing file is replaced only when the complete
// new one is moved over it. False: the caller must not write it.
// A damaged file counts as missing (KnownContent).
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName, OverwriteChoices& choices,
                      const KnownContent& known = {});
// The same for a caller that has just looked `fileName` up: `entry` is what it found.
bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName,
                      const std::optional<DirectoryEntry>& entry, OverwriteChoices& choices,
                      const KnownContent& known = {});

}  // namespace morvex
