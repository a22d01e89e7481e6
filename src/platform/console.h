#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Foreground colours of the 16-colour text console.
constexpr int kColorLightGrey = 7;
constexpr int kColorDarkGrey = 8;
constexpr int kColorWhite = 15;

// ReadKey results besides a character byte (1 to 255).
constexpr int kKeyNoCharacter = 0;  // Enter-less keys: arrows, function keys, a lone Escape
constexpr int kKeyEndOfInput = -1;  // standard input is exhausted
constexpr int kKeyResumed = -2;     // the program was stopped and continued: show the prompt again

// `name` with each control byte as \xHH: bytes below 32 and 127, the C1
// controls as UTF-8 (C2 80 to C2 9F), stray bytes 0x80 to 0x9F, and every byte
// of a bidirectional control (IsBidiControl). A name from a map or a folder can
// then neither move the cursor nor split or reorder a line.
std::string PrintableName(std::string_view name);

// Whether the UTF-8 character `character` is one of the controls that reorder
// the text after it, U+202A to U+202E and U+2066 to U+2069: a name holding one
// would show other than it is spelled (reversed, for U+202E).
bool IsBidiControl(std::string_view character);

// Whether the user asks every program for text without colours: NO_COLOR set
// to anything but the empty text.
bool NoColorRequested();

// Line-oriented console output with a tracked cursor column, colours and key
// input. The public operations hold what every console shares, so that an
// implementation only moves bytes, colours and the cursor.
class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  virtual ~Console() = default;

  void Write(std::string_view text);
  void EndLine();
  void WriteLine(std::string_view text);

  // Foreground colour, 0 to 15.
  void SetColor(int color);
  int Color() const { return color_; }

  // Cells written since the last line end, counted from 0: one a byte, or where
  // the console shows text as UTF-8, one a character and two an East Asian wide
  // one (TextCells).
  int Column() const { return column_; }
  // Moves right to `column` with spaces; when the cursor already stands beyond it,
  // ends the line first.
  void MoveToColumn(int column);

  // A horizontal rule across the window. Without `endLine` it fills the line, so
  // the cursor stands at the start of the next one afterwards.
  void WriteRule(bool endLine);

  // Blanks what was written since `column` of the current line, on every row of
  // the window it took, and leaves the cursor at `column`. A log ends the line
  // instead, keeping what was written on a line of its own.
  void WipeFromColumn(int column);
  // After kKeyResumed: the cursor is taken to the start of its line (in a log, to
  // a new line), so that the prompt can be shown again there.
  void ReturnToLineStart();

  // The window's width in columns; 80 without a window.
  virtual int Width() = 0;
  // Whether output reaches a window that takes cursor moves: false for a file, a
  // pipe, or a terminal that cannot move the cursor (a wipe then ends the line).
  virtual bool IsTerminal() const = 0;

  // One key press without echo: a character byte, kKeyEndOfInput, or
  // kKeyNoCharacter for a key without one (an escape sequence is read whole).
  // Where the system can stop a program (Ctrl-Z), a stop gives the terminal back
  // as it was before the wait, and the continue gives kKeyResumed.
  virtual int ReadKey() = 0;
  // Waits for any key when someone can press one.
  virtual void WaitKey() = 0;

 protected:
  // Writes `bytes` as they are, control bytes included.
  virtual void Emit(std::string_view bytes) = 0;
  // Sets the foreground colour; nothing when colours are off (NO_COLOR, TERM=dumb,
  // no window).
  virtual void EmitColor(int color) = 0;
  virtual std::string_view RuleGlyph() const = 0;
  // Blanks the characters written from `startColumn` up to the cursor at
  // `endColumn`, both counted from the last line end over every row they wrapped
  // to at Width(), and puts the cursor where `startColumn` was.
  virtual void EraseWritten(int startColumn, int endColumn) = 0;
  // Whether the window shows text as UTF-8, so that a character's continuation
  // bytes take no column of their own and a wide character takes two.
  virtual bool CountsUtf8() const { return false; }

 private:
  int color_ = kColorLightGrey;
  int column_ = 0;
};

}  // namespace morvex
