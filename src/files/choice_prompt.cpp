/*
 * Asks a question on the console and turns one key press into the position of a choice. The
 * choices are cut at each slash into one lower-case key apiece, and key presses are compared with
 * these until one fits or input ends.
 */
#include "files/choice_prompt.h"

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/locale.h"

namespace morvex {
namespace {

void ShowPrompt(Console& console, std::string_view question, std::string_view list) {
  console.Write(question);
  console.Write("? [");
  console.Write(list.substr(0, list.size() - 1));
  console.Write("]");
}

}  // namespace

int AskChoice(Console& console, std::string_view question, std::string_view choices) {
  int column = console.Column();

  std::string list = choices.empty() ? std::string("Yes/No") : std::string(choices);
  // The closing slash lets the loop below find an end for the last choice too; ShowPrompt leaves
  // it out.
  if (list.back() != '/') list += '/';

  std::vector<char> keys;
  for (size_t start = 0; start < list.size();) {
    const size_t slash = list.find('/', start);
    // An empty choice keeps its place but matches no key: with "Yes//No" the key n answers 3.
    keys.push_back(slash > start ? ToLowerChar(list[start]) : '\0');
    start = slash + 1;
  }

  ShowPrompt(console, question, list);

  int answer = 0;
  while (answer == 0) {
    int key = console.ReadKey();
    if (key == kKeyResumed) {
      // The shell wrote to the screen while the program was stopped: the prompt
      // is shown afresh from the start of the line.
      console.ReturnToLineStart();
      column = 0;
      ShowPrompt(console, question, list);
      continue;
    }
    const bool ended = key == kKeyEndOfInput;
    if (ended) key = 'n';
    if (key > 0) {
      const char pressed = ToLowerChar(static_cast<char>(key));
      for (size_t i = 0; i < keys.size() && answer == 0; ++i) {
        if (keys[i] != '\0' && keys[i] == pressed) answer = static_cast<int>(i) + 1;
      }
    }
    if (ended) break;
  }

  console.WipeFromColumn(column);
  return answer;
}

}  // namespace morvex
