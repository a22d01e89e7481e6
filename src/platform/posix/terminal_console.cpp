#include "platform/terminal_console.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/termination_signals.h"

namespace morvex {
namespace {

constexpr char kResetColor[] = "\x1b[0m";

// Terminal state to restore on every way out, a signal included.
struct termios savedTermios;
volatile sig_atomic_t rawModeActive = 0;
volatile sig_atomic_t colorChanged = 0;
int terminalOutput = -1;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void RestoreInputMode() {
  if (rawModeActive) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    rawModeActive = 0;
  }
}

void RestoreTerminal() {
  RestoreInputMode();
  if (colorChanged && terminalOutput >= 0) {
    WriteAll(terminalOutput, kResetColor, sizeof kResetColor - 1);
    colorChanged = 0;
  }
}

// Windows console colour numbers (bit 0 blue, 1 green, 2 red, 3 bright) as SGR
// sequences. 7 is the terminal's own text colour, 15 its bold form and 8 faint, so
// the sheet reads on dark and light themes alike.
std::string ColorSequence(int color) {
  switch (color) {
    case kColorLightGrey: return kResetColor;
    case kColorWhite: return "\x1b[0;1m";
    case kColorDarkGrey: return "\x1b[0;2m";
    default: break;
  }
  const int c = color & 15;
  const int ansi = ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
  return "\x1b[0;" + std::to_string((c & 8 ? 90 : 30) + ansi) + "m";
}

int ReadByte(int fd) {
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return kKeyEndOfInput;
  }
}

// Reads the rest of an escape sequence so that none of its bytes counts as a key.
void DiscardEscapeSequence() {
  struct termios t = savedTermios;
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 1;  // a tenth of a second: a lone Escape has no follower
  ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
  int c = ReadByte(STDIN_FILENO);
  if (c == '[' || c == 'O') {
    // CSI and SS3 end with a byte from '@' to '~'.
    while ((c = ReadByte(STDIN_FILENO)) != kKeyEndOfInput && !(c >= 0x40 && c <= 0x7e)) {
    }
  }
}

}  // namespace

TerminalConsole::TerminalConsole()
    : outputIsTerminal_(::isatty(STDOUT_FILENO) == 1),
      inputIsTerminal_(::isatty(STDIN_FILENO) == 1),
      utf8_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
  if (outputIsTerminal_) terminalOutput = STDOUT_FILENO;
  if (outputIsTerminal_ || inputIsTerminal_) {
    SetTerminalRestore(RestoreTerminal);
    InstallTerminationHandlers();
  }
}

TerminalConsole::~TerminalConsole() { RestoreTerminal(); }

int TerminalConsole::Width() {
  struct winsize size {};
  if (outputIsTerminal_ && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

void TerminalConsole::Emit(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

void TerminalConsole::EmitColor(int color) {
  if (!outputIsTerminal_) return;
  Emit(ColorSequence(color));
  colorChanged = color != kColorLightGrey;
}

std::string_view TerminalConsole::RuleGlyph() const { return utf8_ ? "\u2500" : "-"; }

int TerminalConsole::ReadKey() {
  if (!inputIsTerminal_) return ReadByte(STDIN_FILENO);
  if (::tcgetattr(STDIN_FILENO, &savedTermios) != 0) return ReadByte(STDIN_FILENO);
  struct termios raw = savedTermios;
  // No line buffering and no echo; signals stay on so that Ctrl-C still works.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  rawModeActive = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int key = ReadByte(STDIN_FILENO);
  if (key == 0x1b) {
    DiscardEscapeSequence();
    key = kKeyNoCharacter;
  }
  RestoreInputMode();
  return key;
}

void TerminalConsole::WaitKey() {
  if (inputIsTerminal_) ReadKey();
}

}  // namespace morvex
