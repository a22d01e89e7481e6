#include "platform/terminal_console.h"

#include <langinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/termination_signals.h"

namespace morvex {
namespace {

constexpr char kResetColor[] = "\x1b[0m";

// Terminal state to restore on every way out and to take up again after a stop;
// the signal handlers read it, so it is plain data behind sig_atomic_t flags.
struct termios savedTermios;
struct termios rawTermios;
volatile sig_atomic_t rawModeActive = 0;
volatile sig_atomic_t waitingForKey = 0;
volatile sig_atomic_t resumed = 0;
int terminalOutput = -1;
// The colour sequence last written, to write again after a stop.
char colorSequence[16];
volatile sig_atomic_t colorLength = 0;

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

void ResetColor() {
  if (colorLength > 0 && terminalOutput >= 0) WriteAll(terminalOutput, kResetColor, sizeof kResetColor - 1);
}

void RestoreTerminal() {
  RestoreInputMode();
  ResetColor();
  colorLength = 0;
}

// Without SA_RESTART, so that a wait for input returns to look at `resumed`.
void SetHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  ::sigaction(signal, &action, nullptr);
}

// Ctrl-Z: the terminal goes back to the shell as it was, then the process stops.
extern "C" void OnStop(int) {
  const int savedErrno = errno;
  if (rawModeActive) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  ResetColor();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  SetHandler(SIGTSTP, OnStop);
  errno = savedErrno;
}

// Continued, after Ctrl-Z or any other stop: the shell has had the terminal, so
// a key wait takes raw mode up again and has its prompt shown anew.
extern "C" void OnContinue(int) {
  const int savedErrno = errno;
  if (waitingForKey) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios);
    rawModeActive = 1;
    resumed = 1;
  }
  if (colorLength > 0 && terminalOutput >= 0) {
    WriteAll(terminalOutput, colorSequence, static_cast<size_t>(colorLength));
  }
  errno = savedErrno;
}

void InstallStopHandlers() {
  SetHandler(SIGTSTP, OnStop);
  SetHandler(SIGCONT, OnContinue);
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

// One byte from the terminal, or kKeyResumed once the process has been continued.
// SIGCONT is let through only inside pselect, so a continue cannot slip in between
// the look at `resumed` and the wait.
int ReadTerminalByte() {
  sigset_t held, previous;
  sigemptyset(&held);
  sigaddset(&held, SIGCONT);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  int result = kKeyEndOfInput;
  for (;;) {
    if (resumed) {
      resumed = 0;
      result = kKeyResumed;
      break;
    }
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    const int ready = ::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &previous);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    unsigned char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) {
      result = c;
      break;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// Reads the rest of an escape sequence so that none of its bytes counts as a key.
void DiscardEscapeSequence() {
  struct termios t = rawTermios;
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

bool EnvironmentSays(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::strcmp(set, value) == 0;
}

}  // namespace

TerminalConsole::TerminalConsole()
    : outputIsWindow_(::isatty(STDOUT_FILENO) == 1),
      cursorMoves_(outputIsWindow_ && !EnvironmentSays("TERM", "dumb")),
      colors_(cursorMoves_ && !NoColorRequested()),
      inputIsTerminal_(::isatty(STDIN_FILENO) == 1),
      utf8_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
  if (colors_) terminalOutput = STDOUT_FILENO;
  if (outputIsWindow_ || inputIsTerminal_) {
    SetTerminalRestore(RestoreTerminal);
    InstallTerminationHandlers();
    InstallStopHandlers();
  }
}

TerminalConsole::~TerminalConsole() { RestoreTerminal(); }

int TerminalConsole::Width() {
  struct winsize size {};
  if (outputIsWindow_ && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

void TerminalConsole::Emit(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

void TerminalConsole::EmitColor(int color) {
  if (!colors_) return;
  const std::string sequence = ColorSequence(color);
  Emit(sequence);
  colorLength = 0;
  if (color != kColorLightGrey && sequence.size() <= sizeof colorSequence) {
    std::copy_n(sequence.data(), sequence.size(), colorSequence);
    colorLength = static_cast<sig_atomic_t>(sequence.size());
  }
}

std::string_view TerminalConsole::RuleGlyph() const { return utf8_ ? "\u2500" : "-"; }

void TerminalConsole::EraseWritten(int startColumn, int endColumn) {
  // A terminal holds the cursor on the last column after filling a row, until
  // the next character: the cursor stands on the row of the last one written.
  const int width = Width();
  const int startRow = startColumn / width;
  const int endRow = endColumn > startColumn ? (endColumn - 1) / width : startRow;
  std::string moves;
  if (endRow > startRow) moves += "\x1b[" + std::to_string(endRow - startRow) + "A";
  moves += "\r";
  if (startColumn % width > 0) moves += "\x1b[" + std::to_string(startColumn % width) + "C";
  moves += "\x1b[J";  // to the end of the screen: every row below goes blank as well
  Emit(moves);
}

int TerminalConsole::ReadKey() {
  if (!inputIsTerminal_) return ReadByte(STDIN_FILENO);
  if (::tcgetattr(STDIN_FILENO, &savedTermios) != 0) return ReadByte(STDIN_FILENO);
  rawTermios = savedTermios;
  // No line buffering and no echo; signals stay on so that Ctrl-C and Ctrl-Z work.
  rawTermios.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  rawTermios.c_cc[VMIN] = 1;
  rawTermios.c_cc[VTIME] = 0;
  resumed = 0;
  rawModeActive = 1;
  waitingForKey = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios);
  int key = ReadTerminalByte();
  if (key == 0x1b) {
    DiscardEscapeSequence();
    key = kKeyNoCharacter;
  }
  waitingForKey = 0;
  RestoreInputMode();
  return key;
}

void TerminalConsole::WaitKey() {
  if (!inputIsTerminal_) return;
  while (ReadKey() == kKeyResumed) {
  }
}

}  // namespace morvex
