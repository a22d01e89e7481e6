#include "support/run_binary_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/win32/wide_text.h"

namespace morvex::testing {
namespace {

// A run that blocks (on a link loop, a key) is ended and fails its test instead
// of hanging the suite.
constexpr ULONGLONG kRunLimitMilliseconds = 120'000;
// Once the program has ended, its output is in the pipe already; the pipe stays
// open longer only while some process it started holds the write end.
constexpr DWORD kOutputAfterEndMilliseconds = 30'000;

// A failed call of the runner fails the test with the call's name and error,
// rather than passing for a program that ran and said nothing.
void CallFailed(const char* call, DWORD error) { ADD_FAILURE() << "RunBinary: " << call << " failed: error " << error; }

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  void Close() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The build folder's path as the build machine wrote it. Under wine a path of
// the Unix host is not a Windows path; wine itself names its Windows form.
std::wstring BinaryPath() {
  const std::wstring binary = WideText(MORVEX_BINARY);
  using DosName = wchar_t* (*)(const char*);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const auto dosName =
      reinterpret_cast<DosName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (binary.empty() || binary[0] != L'/' || dosName == nullptr) return binary;
  wchar_t* translated = dosName(MORVEX_BINARY);
  if (translated == nullptr) return binary;
  std::wstring result(translated);
  ::HeapFree(::GetProcessHeap(), 0, translated);
  return result;
}

// One argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// One pipe between this process and the program: this side overlapped, so that
// the wait for the program can also watch the transfers; the program's side
// inheritable. Named after this process and a counter, so no other run, here
// or in one of the other test processes, meets the same name.
struct Pipe {
  Handle ours;
  Handle theirs;
};

bool MakePipe(bool toProgram, DWORD bufferSize, Pipe& pipe) {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\morvex-tests-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(serial.fetch_add(1));
  pipe.ours.Reset(::CreateNamedPipeW(
      name.c_str(),
      (toProgram ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, bufferSize, bufferSize, 0, nullptr));
  if (!pipe.ours.valid()) {
    CallFailed("CreateNamedPipeW", ::GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  pipe.theirs.Reset(
      ::CreateFileW(name.c_str(), toProgram ? GENERIC_READ : GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr));
  if (!pipe.theirs.valid()) {
    CallFailed("CreateFileW of the pipe", ::GetLastError());
    return false;
  }
  return true;
}

// One overlapped transfer at a time on one end of a pipe.
class Transfer {
 public:
  Transfer() { event_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr)); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  HANDLE event() const { return event_.get(); }
  bool pending() const { return pending_; }

  // Starts a read of up to `size` bytes or a write of them; false when the
  // pipe is closed or the call failed (reported).
  bool Start(HANDLE pipe, bool write, void* data, DWORD size) {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    ::ResetEvent(event_.get());
    const BOOL done = write ? ::WriteFile(pipe, data, size, nullptr, &overlapped_)
                            : ::ReadFile(pipe, data, size, nullptr, &overlapped_);
    const DWORD error = done != 0 ? ERROR_SUCCESS : ::GetLastError();
    if (done == 0 && error != ERROR_IO_PENDING) return Closed(error, write);
    pending_ = true;
    return true;
  }

  // The bytes of the transfer that ended; false when it ended with the pipe.
  bool Finish(HANDLE pipe, bool write, DWORD& bytes) {
    pending_ = false;
    if (::GetOverlappedResult(pipe, &overlapped_, &bytes, FALSE) != 0) return true;
    return Closed(::GetLastError(), write);
  }

  // Takes back a transfer that nobody on the other side will finish.
  void Cancel(HANDLE pipe) {
    if (!pending_) return;
    ::CancelIoEx(pipe, &overlapped_);
    DWORD bytes = 0;
    ::GetOverlappedResult(pipe, &overlapped_, &bytes, TRUE);
    pending_ = false;
  }

 private:
  // The other end closed is how every transfer ends; anything else is a fault.
  static bool Closed(DWORD error, bool write) {
    if (error != ERROR_BROKEN_PIPE && error != ERROR_NO_DATA && error != ERROR_PIPE_NOT_CONNECTED &&
        error != ERROR_OPERATION_ABORTED) {
      CallFailed(write ? "WriteFile to the program's input" : "ReadFile of the program's output", error);
    }
    return false;
  }

  Handle event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

// The program writes CRLF line ends to a pipe; the tests compare lines.
std::string WithNewlines(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

// Sets the run's own settings in this process for the child to inherit, and
// takes them back afterwards.
class InheritedSettings {
 public:
  explicit InheritedSettings(const std::vector<std::string>& settings) {
    for (const std::string& setting : settings) {
      const size_t equals = setting.find('=');
      if (equals == std::string::npos) continue;
      names_.push_back(WideText(setting.substr(0, equals)));
      ::SetEnvironmentVariableW(names_.back().c_str(), WideText(setting.substr(equals + 1)).c_str());
    }
  }
  ~InheritedSettings() {
    for (const std::wstring& name : names_) ::SetEnvironmentVariableW(name.c_str(), nullptr);
  }
  InheritedSettings(const InheritedSettings&) = delete;
  InheritedSettings& operator=(const InheritedSettings&) = delete;

 private:
  std::vector<std::wstring> names_;
};

// The program's input and output while it runs, and what it wrote.
class Exchange {
 public:
  Exchange(Pipe& in, Pipe& out, const std::string& input) : in_(in), out_(out), input_(input) {}

  void Begin() {
    if (input_.empty() || !write_.Start(in_.ours.get(), true, input_.data(), static_cast<DWORD>(input_.size()))) {
      in_.ours.Close();
    }
    ReadOn();
  }

  // Handles whichever transfer the wait saw end.
  void Finished(HANDLE event) {
    DWORD bytes = 0;
    if (event == write_.event()) {
      // The whole input is in the pipe: the program reads its end next.
      write_.Finish(in_.ours.get(), true, bytes);
      in_.ours.Close();
    } else if (event == read_.event()) {
      if (!read_.Finish(out_.ours.get(), false, bytes)) return;
      output_.append(buffer_, bytes);
      ReadOn();
    }
  }

  std::vector<HANDLE> Events() const {
    std::vector<HANDLE> events;
    if (write_.pending()) events.push_back(write_.event());
    if (read_.pending()) events.push_back(read_.event());
    return events;
  }

  // After the program's end: what it wrote is taken to the pipe's end, and
  // input nobody reads is taken back.
  void End() {
    write_.Cancel(in_.ours.get());
    in_.ours.Close();
    while (read_.pending()) {
      if (::WaitForSingleObject(read_.event(), kOutputAfterEndMilliseconds) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "RunBinary: the program ended, but its output pipe was still open "
                      << kOutputAfterEndMilliseconds / 1000
                      << " s later: a process it started holds it (under wine, a service started because the "
                         "prefix was not booted; run `wineboot --init` first)";
        read_.Cancel(out_.ours.get());
        return;
      }
      Finished(read_.event());
    }
  }

  const std::string& output() const { return output_; }

 private:
  void ReadOn() { read_.Start(out_.ours.get(), false, buffer_, sizeof buffer_); }

  Pipe& in_;
  Pipe& out_;
  std::string input_;
  Transfer write_;
  Transfer read_;
  char buffer_[65536] = {};
  std::string output_;
};

// Waits for the program's end within the run's limit, moving input and output
// meanwhile; false when the limit passed first.
bool AwaitEnd(HANDLE process, Exchange& exchange) {
  const ULONGLONG deadline = ::GetTickCount64() + kRunLimitMilliseconds;
  for (;;) {
    std::vector<HANDLE> handles = exchange.Events();
    handles.push_back(process);
    const ULONGLONG now = ::GetTickCount64();
    const DWORD remaining = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD signalled =
        ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, remaining);
    if (signalled == WAIT_TIMEOUT) return false;
    if (signalled >= WAIT_OBJECT_0 + handles.size()) {
      CallFailed("WaitForMultipleObjects", ::GetLastError());
      return false;
    }
    const HANDLE which = handles[signalled - WAIT_OBJECT_0];
    if (which == process) return true;
    exchange.Finished(which);
  }
}

BinaryRun Run(const std::wstring& commandLine, const std::string& folder, const std::string& input,
              const std::vector<std::string>& environment) {
  BinaryRun run;
  const InheritedSettings settings(environment);
  Pipe in;
  Pipe out;
  const DWORD inputBuffer = static_cast<DWORD>(std::clamp<size_t>(input.size(), 4096, 1 << 20));
  if (!MakePipe(true, inputBuffer, in) || !MakePipe(false, 65536, out)) return run;

  const std::wstring binary = BinaryPath();
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.theirs.get();
  startup.hStdOutput = out.theirs.get();
  startup.hStdError = out.theirs.get();
  PROCESS_INFORMATION process{};
  const std::wstring directory = WideText(folder);
  if (::CreateProcessW(binary.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(), &startup,
                       &process) == 0) {
    CallFailed("CreateProcessW", ::GetLastError());
    return run;
  }
  const Handle processHandle(process.hProcess);
  const Handle threadHandle(process.hThread);
  // The program's ends are its own now: the pipes close when it lets them go.
  in.theirs.Close();
  out.theirs.Close();

  Exchange exchange(in, out, input);
  exchange.Begin();
  const bool ended = AwaitEnd(process.hProcess, exchange);
  if (!ended) {
    ADD_FAILURE() << "RunBinary: time-out: the program was still running after " << kRunLimitMilliseconds / 1000
                  << " s and was ended";
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  exchange.End();
  DWORD status = 0;
  if (ended) {
    if (::GetExitCodeProcess(process.hProcess, &status) != 0) {
      run.status = static_cast<int>(status);
    } else {
      CallFailed("GetExitCodeProcess", ::GetLastError());
    }
  }
  run.output = WithNewlines(exchange.output());
  return run;
}

}  // namespace

// The address-space limit is a POSIX resource limit; the tests that use it are POSIX-only.
BinaryRun RunBinary(const std::vector<std::string>& arguments, const std::string& folder, const std::string& input,
                    const std::vector<std::string>& environment, std::size_t /*addressSpaceLimit*/) {
  std::wstring commandLine = Quoted(BinaryPath());
  for (const std::string& argument : arguments) commandLine += L" " + Quoted(WideText(argument));
  return Run(commandLine, folder, input, environment);
}

BinaryRun RunCommandLine(const std::string& arguments, const std::string& folder) {
  return Run(Quoted(BinaryPath()) + L" " + WideText(arguments), folder, "", {});
}

}  // namespace morvex::testing
