#include "platform/terminal_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/choice_prompt.h"
#include "support/child_exit.h"

namespace morvex {
namespace {

// An environment variable for the child: nullptr removes it.
using Setting = std::pair<const char*, const char*>;

using Body = std::function<int(TerminalConsole&)>;

int RunBody(const Body& body) {
  TerminalConsole console;
  return body(console);
}

// Plays the shell: runs `body` as a job in a process group of its own in the
// foreground, prints "[stopped]" when the job stops, and on a line from the
// terminal (the user's "fg") gives it the terminal back and continues it.
int RunAsJob(const Body& body) {
  ::signal(SIGTTOU, SIG_IGN);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::signal(SIGTTOU, SIG_DFL);
    testing::ExitChild(RunBody(body));
  }
  ::setpgid(job, job);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) return 100;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (!WIFSTOPPED(status)) return 101;
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    constexpr char kStopped[] = "[stopped]\n";
    if (::write(STDOUT_FILENO, kStopped, sizeof kStopped - 1) < 0) return 102;
    char line[16];
    if (::read(STDIN_FILENO, line, sizeof line) <= 0) return 103;
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
  }
}

// The console under test in a child process whose standard streams are a new
// pseudo-terminal; the test plays the terminal's user on its master side.
class PseudoTerminal {
 public:
  PseudoTerminal(int columns, const std::vector<Setting>& environment, const Body& body, bool asJob = false) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    child_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      for (const auto& [name, value] : environment) {
        if (value == nullptr) {
          ::unsetenv(name);
        } else {
          ::setenv(name, value, 1);
        }
      }
      ::setlocale(LC_ALL, "");
      testing::ExitChild(asJob ? RunAsJob(body) : RunBody(body));
    }
  }
  ~PseudoTerminal() {
    if (child_ > 0 && !finished_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Started() const { return child_ > 0; }
  pid_t Child() const { return child_; }
  const std::string& Output() const { return output_; }

  // Reads until the output holds `text` `times` times; false if the child never
  // writes it (the limit only keeps a broken console from hanging the suite).
  bool WaitFor(const std::string& text, int times = 1) {
    return WaitUntil([&] { return Count(text) >= times; });
  }
  // Whether the terminal is in line mode with echo, as a shell leaves it.
  bool LineMode() {
    struct termios t {};
    return ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
  }
  bool WaitForLineMode(bool wanted) {
    return WaitUntil([&] { return LineMode() == wanted; });
  }
  // The question is on screen and the console reads keys raw: a key sent
  // before that would be echoed by the terminal itself.
  bool WaitForQuestion() { return WaitFor("]") && WaitForLineMode(false); }
  void Send(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads to the end of the output and returns the child's exit status, -1 when
  // it did not exit normally.
  int Finish() {
    WaitUntil([] { return false; });
    int status = 0;
    ::waitpid(child_, &status, 0);
    finished_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int Count(const std::string& text) const {
    int count = 0;
    for (std::size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++count;
    return count;
  }
  // Reads output while `done` is false and the child's side is open.
  template <typename Done>
  bool WaitUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit || closed_) return false;
      struct pollfd p {
        master_, POLLIN, 0
      };
      if (::poll(&p, 1, 10) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        closed_ = true;
      } else {
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return true;
  }

  int master_ = -1;
  pid_t child_ = -1;
  bool finished_ = false;
  bool closed_ = false;
  std::string output_;
};

const std::vector<Setting> kColourTerminal = {{"TERM", "xterm"}, {"NO_COLOR", nullptr}, {"LC_ALL", "C.UTF-8"}};

TEST(TerminalConsole, WritesColoursAsEscapeSequencesUnlessTheyAreOff) {
  const std::string coloured = "\x1b[0;1mw\x1b[0;2md\x1b[0ml\x1b[0;91mr\x1b[0;34mb\x1b[0m";
  struct Case {
    std::vector<Setting> environment;
    std::string output;
  } cases[] = {
      {kColourTerminal, coloured},
      {{{"TERM", "xterm"}, {"NO_COLOR", ""}}, coloured},
      {{{"TERM", "xterm"}, {"NO_COLOR", "1"}}, "wdlrb"},
      {{{"TERM", "dumb"}, {"NO_COLOR", nullptr}}, "wdlrb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    PseudoTerminal terminal(80, c.environment, [](TerminalConsole& console) {
      for (const auto& [color, text] : {std::pair{15, "w"}, {8, "d"}, {7, "l"}, {12, "r"}, {1, "b"}}) {
        console.SetColor(color);
        console.Write(text);
      }
      return 0;
    });
    ASSERT_TRUE(terminal.Started());
    EXPECT_EQ(terminal.Finish(), 0);
    EXPECT_EQ(terminal.Output(), c.output);
  }
}

TEST(TerminalConsole, WipesEveryRowOfAWrappedQuestion) {
  // "? [Yes/No]" adds 10 characters to the question.
  std::string accented;
  for (int i = 0; i < 25; ++i) accented.append("\xc3\xa9");
  struct Case {
    int columns;
    int before;
    std::string question;
    std::string wipe;
  } cases[] = {
      {80, 0, std::string(48, 'q'), "\r\x1b[J"},
      {80, 4, std::string(48, 'q'), "\r\x1b[4C\x1b[J"},
      {40, 10, std::string(30, 'q'), "\x1b[1A\r\x1b[10C\x1b[J"},
      {40, 0, std::string(30, 'q'), "\r\x1b[J"},  // exactly one row: the cursor waits on its last column
      {40, 0, std::string(31, 'q'), "\x1b[1A\r\x1b[J"},
      {40, 45, std::string(80, 'q'), "\x1b[2A\r\x1b[5C\x1b[J"},
      {40, 0, accented, "\r\x1b[J"},  // 35 columns in 60 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, from " + std::to_string(c.before) + ", " +
                 std::to_string(c.question.size()) + " bytes");
    const std::string before(static_cast<std::size_t>(c.before), 'b');
    PseudoTerminal terminal(c.columns, kColourTerminal, [&](TerminalConsole& console) {
      console.Write(before);
      return AskChoice(console, c.question, "Yes/No");
    });
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitForQuestion());
    terminal.Send("n");
    EXPECT_EQ(terminal.Finish(), 2);
    EXPECT_EQ(terminal.Output(), before + c.question + "? [Yes/No]" + c.wipe);
  }
}

TEST(TerminalConsole, DiscardsEscapeSequenceKeysWhole) {
  struct Case {
    const char* keys;
    int answer;
  } cases[] = {
      {"\x1b[A"
       "\x1b[15~"
       "\x1bOP"
       "\x1b[1;5D"
       "n",
       2},  // arrows and function keys hold a, 1, O, P and D
      {"s", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    PseudoTerminal terminal(80, kColourTerminal, [](TerminalConsole& console) {
      return AskChoice(console, "Q", "Yes/No/Always/Skip all/Overwrite/Previous/Down/1");
    });
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitForQuestion());
    terminal.Send(c.keys);
    EXPECT_EQ(terminal.Finish(), c.answer);
    EXPECT_EQ(terminal.Output(), "Q? [Yes/No/Always/Skip all/Overwrite/Previous/Down/1]\r\x1b[J") << "no key echoed";
  }
}

TEST(TerminalConsole, GivesTheTerminalBackOnCtrlZAndTakesItAgainAfterFg) {
  PseudoTerminal terminal(
      80, kColourTerminal, [](TerminalConsole& console) { return AskChoice(console, "Q", "Yes/No"); }, true);
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.WaitForQuestion());

  terminal.Send("\x1a");
  ASSERT_TRUE(terminal.WaitFor("[stopped]"));
  EXPECT_TRUE(terminal.LineMode()) << "the shell gets the terminal back as it was";
  terminal.Send("fg\n");
  EXPECT_TRUE(terminal.WaitFor("Q? [Yes/No]", 2)) << "the question is shown again";
  EXPECT_TRUE(terminal.WaitForLineMode(false)) << "keys are read raw again";
  terminal.Send("y");
  EXPECT_EQ(terminal.Finish(), 1);
  EXPECT_EQ(terminal.Output(), "Q? [Yes/No][stopped]\r\nfg\r\n\rQ? [Yes/No]\r\x1b[J");
}

}  // namespace
}  // namespace morvex
