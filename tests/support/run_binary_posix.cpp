#include "support/run_binary.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace morvex::testing {
namespace {

// A run that blocks (on a FIFO, a link loop, a key) is killed and fails its
// test instead of hanging the suite. The alarm outlives the exec.
constexpr unsigned kRunLimitSeconds = 120;

}  // namespace

BinaryRun RunBinary(const std::vector<std::string>& arguments, const std::string& folder, const std::string& input,
                    const std::vector<std::string>& environment, std::size_t addressSpaceLimit) {
  BinaryRun run;
  // The input is written to a file first so that a program that reads little
  // can never block the writer.
  char inputPath[] = "/tmp/morvex-input-XXXXXX";
  const int inputFd = ::mkstemp(inputPath);
  if (inputFd < 0) return run;
  ::unlink(inputPath);
  if (::write(inputFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return run;
  ::lseek(inputFd, 0, SEEK_SET);

  int out[2];
  if (::pipe(out) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(inputFd, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<std::string> settings = environment;
    for (std::string& setting : settings) ::putenv(setting.data());
    ::alarm(kRunLimitSeconds);
    if (addressSpaceLimit != 0) {
      const struct rlimit limit {
        addressSpaceLimit, addressSpaceLimit
      };
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    std::vector<char*> argv;
    std::string binary = MORVEX_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(inputFd);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace morvex::testing
