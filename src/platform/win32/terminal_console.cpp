#include "platform/terminal_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/console_layout.h"
#include "platform/win32/wide_text.h"

namespace morvex {
namespace {

constexpr int kLogWidth = 80;

// Console state to restore on every way out, a Ctrl-C or a closed window included.
HANDLE output = INVALID_HANDLE_VALUE;
HANDLE input = INVALID_HANDLE_VALUE;
WORD originalAttributes = 0;
DWORD savedInputMode = 0;
std::atomic<bool> colorChanged{false};
std::atomic<bool> inputModeChanged{false};

// The state of the current output line: cells written since its start (two
// for an East Asian wide character), and the cell count at each column the
// program counted, so that a wipe knows how many cells its text took.
int cellsInLine = 0;
std::vector<std::pair<int, int>> cellsAtColumn;

void RestoreInputMode() {
  if (inputModeChanged.exchange(false)) ::SetConsoleMode(input, savedInputMode);
}

void RestoreConsole() {
  RestoreInputMode();
  if (colorChanged.exchange(false)) ::SetConsoleTextAttribute(output, originalAttributes);
}

// Runs on a thread of its own; returning FALSE lets the default handler end the process.
BOOL WINAPI OnConsoleControl(DWORD) {
  RestoreConsole();
  return FALSE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode) != 0;
}

int CursorColumn() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return ::GetConsoleScreenBufferInfo(output, &info) != 0 ? info.dwCursorPosition.X : -1;
}

void WriteConsoleText(std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 16384));
    if (::WriteConsoleW(output, text.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    text.remove_prefix(written);
  }
}

void WriteBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    if (::WriteFile(output, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    bytes.remove_prefix(written);
  }
}

int ReadByte() {
  unsigned char c = 0;
  DWORD read = 0;
  if (::ReadFile(input, &c, 1, &read, nullptr) == 0 || read != 1) return kKeyEndOfInput;
  return c;
}

// One key-down event that carries a character; other events are passed over.
int ReadConsoleKey() {
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (::ReadConsoleInputW(input, &record, 1, &read) == 0 || read != 1) return kKeyEndOfInput;
    if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == 0) continue;
    const wchar_t c = record.Event.KeyEvent.uChar.UnicodeChar;
    if (c == 0) continue;
    // A lone Escape is no character, as on terminals; nor is a character no byte can show.
    return c == 0x1b || c > 0xff ? kKeyNoCharacter : static_cast<int>(c);
  }
}

}  // namespace

// A console window always takes cursor moves, and shows every character of the
// UTF-16 text it is given.
TerminalConsole::TerminalConsole()
    : outputIsWindow_(IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE))),
      cursorMoves_(outputIsWindow_),
      colors_(outputIsWindow_ && !NoColorRequested()),
      inputIsTerminal_(IsConsole(::GetStdHandle(STD_INPUT_HANDLE))),
      utf8_(true) {
  output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  input = ::GetStdHandle(STD_INPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (outputIsWindow_ && ::GetConsoleScreenBufferInfo(output, &info) != 0) {
    originalAttributes = info.wAttributes;
  }
  if (outputIsWindow_ || inputIsTerminal_) ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TerminalConsole::~TerminalConsole() {
  RestoreConsole();
  if (outputIsWindow_ || inputIsTerminal_) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

int TerminalConsole::Width() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (outputIsWindow_ && ::GetConsoleScreenBufferInfo(output, &info) != 0) {
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return width;
  }
  return kLogWidth;
}

void TerminalConsole::Emit(std::string_view bytes) {
  if (!outputIsWindow_) {
    // Logs get the system's own line ends, each piece in one write.
    std::string converted;
    converted.reserve(bytes.size() + 2);
    for (size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      converted.append(bytes.substr(0, end)).append("\r\n");
    }
    converted.append(bytes);
    WriteBytes(converted);
    return;
  }
  // The column counted so far, which a line end inside `bytes` sets back to 0.
  for (int column = Column();; column = 0) {
    const size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    if (!line.empty()) {
      if (cellsAtColumn.empty() || cellsAtColumn.back().first < column) cellsAtColumn.emplace_back(column, cellsInLine);
      WriteConsoleText(WideText(line));
      cellsInLine += TextCells(line);
    }
    if (end == std::string_view::npos) return;
    // A line that filled its last row has moved the cursor to the start of the
    // next one already, which its line end must not move again.
    if (cellsInLine == 0 || CursorColumn() != 0) WriteConsoleText(L"\n");
    cellsInLine = 0;
    cellsAtColumn.clear();
    bytes.remove_prefix(end + 1);
  }
}

void TerminalConsole::EmitColor(int color) {
  if (!colors_) return;
  ::SetConsoleTextAttribute(output, static_cast<WORD>(ForegroundAttributes(originalAttributes, color)));
  colorChanged = true;
}

std::string_view TerminalConsole::RuleGlyph() const { return "\u2500"; }

void TerminalConsole::EraseWritten(int startColumn, int endColumn) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info) == 0) return;
  // Counted back from the real cursor, so that text that wrapped onto further
  // rows, or scrolled the buffer, is found whole.
  int cellsFrom = cellsInLine - (endColumn - startColumn);
  for (const auto& [at, cells] : cellsAtColumn) {
    if (at == startColumn) cellsFrom = cells;
  }
  const int written = std::max(cellsInLine - cellsFrom, 0);
  const CellPosition start =
      WrappedTextStart({info.dwCursorPosition.Y, info.dwCursorPosition.X}, written, info.dwSize.X);
  const COORD origin{static_cast<SHORT>(start.column), static_cast<SHORT>(start.row)};
  DWORD filled = 0;
  ::FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(written), origin, &filled);
  ::SetConsoleCursorPosition(output, origin);
  cellsInLine = std::max(cellsFrom, 0);
  while (!cellsAtColumn.empty() && cellsAtColumn.back().first >= startColumn) cellsAtColumn.pop_back();
}

int TerminalConsole::ReadKey() {
  if (!inputIsTerminal_) return ReadByte();
  DWORD mode = 0;
  if (::GetConsoleMode(input, &mode) == 0) return ReadByte();
  savedInputMode = mode;
  inputModeChanged = true;
  // No line editing and no echo; processed input stays on so that Ctrl-C still works.
  ::SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT);
  const int key = ReadConsoleKey();
  RestoreInputMode();
  return key;
}

void TerminalConsole::WaitKey() {
  if (inputIsTerminal_) ReadKey();
}

}  // namespace morvex
