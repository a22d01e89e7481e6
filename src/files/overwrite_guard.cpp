#include "files/overwrite_guard.h"

#include <memory>
#include <string>

#include "files/choice_prompt.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

enum Answer { kYes = 1, kNo = 2, kAlways = 3, kSkipAll = 4 };

// What a power cut can leave of a file written just before it: an empty file is
// no texture and no table, and holds nothing to keep.
bool IsEmptyFile(FileSystem& files, std::string_view fileName) {
  std::unique_ptr<File> file;
  return files.OpenRead(fileName, file) == OpenStatus::kOpened && file->Length() == 0;
}

}  // namespace

bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName, OverwriteChoices& choices,
                      const KnownContent& known) {
  return ConfirmOverwrite(console, files, fileName, files.Find(fileName), choices, known);
}

bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName,
                      const std::optional<DirectoryEntry>& entry, OverwriteChoices& choices,
                      const KnownContent& known) {
  // A hidden file is asked about like any other: the rename that puts the new
  // file in place would replace it all the same.
  if (!entry || !IsPresentFile(*entry)) return true;
  // Replacing everything writes an empty file over as well: it need not be opened.
  if (!choices.skip && choices.replace) return true;
  if (known.damaged ? *known.damaged : IsEmptyFile(files, fileName)) return true;

  if (choices.skip) return false;
  if (choices.update) return !known.unchanged;

  std::string question = "\"";
  question.append(PrintableName(fileName)).append("\" already exists, replace");
  switch (AskChoice(console, question, "Yes/No/Always/Skip all")) {
    case kYes: return true;
    case kAlways: choices.replace = true; return true;
    case kSkipAll: choices.skip = true; return false;
    default: return false;
  }
}

}  // namespace morvex
