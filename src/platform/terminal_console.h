#pragma once

#include "platform/console.h"

namespace morvex {

// The process's standard output and input. Escape sequences are written only when
// standard output is a terminal that takes them (not TERM=dumb), colours only when
// NO_COLOR is unset or empty as well; keys are read raw only when standard input
// is a terminal.
class TerminalConsole final : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  int Width() override;
  bool IsTerminal() const override { return cursorMoves_; }
  int ReadKey() override;
  void WaitKey() override;

 protected:
  void Emit(std::string_view bytes) override;
  void EmitColor(int color) override;
  std::string_view RuleGlyph() const override;
  void EraseWritten(int startColumn, int endColumn) override;
  bool CountsUtf8() const override { return utf8_; }

 private:
  bool outputIsWindow_;
  bool cursorMoves_;
  bool colors_;
  bool inputIsTerminal_;
  bool utf8_;
};

}  // namespace morvex
