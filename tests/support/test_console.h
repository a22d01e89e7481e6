#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace morvex::testing {

// Records what a run writes, with the colour of every piece, and plays back
// scripted key presses. With `terminal` set it behaves like a terminal window.
class TestConsole final : public Console {
 public:
  explicit TestConsole(bool terminal = false, int width = 80) : terminal_(terminal), width_(width) {}

  bool utf8 = false;  // count columns as a UTF-8 window does

  std::string text;                               // every byte written
  int emits = 0;                                  // the pieces the bytes reached the output in
  std::vector<std::pair<int, std::string>> runs;  // text in the colour it was written in
  std::vector<int> colorsSet;                     // every SetColor, in order
  std::vector<std::pair<int, int>> erased;        // every EraseWritten: start and end column
  std::deque<int> keys;                           // kKeyEndOfInput once empty
  int keysRead = 0;
  int waits = 0;
  std::function<void()> beforeKey;  // runs as each key is asked for, before it is given

  void PressKeys(const std::string& pressed) {
    for (char c : pressed) keys.push_back(static_cast<unsigned char>(c));
  }
  // The text written in `color`, pieces joined.
  std::string TextInColor(int color) const;
  std::vector<std::string> Lines() const;

  int Width() override { return width_; }
  bool IsTerminal() const override { return terminal_; }
  int ReadKey() override;
  void WaitKey() override { ++waits; }

 protected:
  void Emit(std::string_view bytes) override;
  void EmitColor(int color) override { colorsSet.push_back(color); }
  std::string_view RuleGlyph() const override { return "-"; }
  void EraseWritten(int startColumn, int endColumn) override { erased.emplace_back(startColumn, endColumn); }
  bool CountsUtf8() const override { return utf8; }

 private:
  bool terminal_;
  int width_;
};

}  // namespace morvex::testing
