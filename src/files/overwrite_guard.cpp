#include "files/overwrite_guard.h"

#include <string>

#include "files/choice_prompt.h"
#include "platform/file_system.h"

namespace morvex {
namespace {

enum Answer { kYes = 1, kNo = 2, kAlways = 3, kSkipAll = 4 };

}  // namespace

bool ConfirmOverwrite(Console& console, FileSystem& files, std::string_view fileName,
                      std::uint32_t& switchWord, std::uint32_t replaceBit, std::uint32_t skipBit) {
  const auto entry = files.Find(fileName);
  if (!entry || !IsPresentFile(*entry) || (entry->attributes & kAttributeHidden) != 0) return true;

  if (skipBit != 0 && (switchWord & skipBit) != 0) return false;
  if (replaceBit == 0 || (switchWord & replaceBit) == 0) {
    std::string question = "\"";
    question.append(fileName).append("\" already exists, replace");
    switch (AskChoice(console, question, "Yes/No/Always/Skip all")) {
      case kYes: break;
      case kAlways: switchWord |= replaceBit; break;
      case kSkipAll: switchWord |= skipBit; return false;
      default: return false;
    }
  }
  files.Delete(fileName);
  return true;
}

}  // namespace morvex
