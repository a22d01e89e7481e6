#include "support/run_binary.h"

#include <windows.h>

#include <thread>

#include "platform/win32/wide_text.h"

namespace morvex::testing {
namespace {

// A run that blocks (on a link loop, a key) is ended and fails its test instead
// of hanging the suite.
constexpr DWORD kRunLimitMilliseconds = 120'000;

// The build folder's path as the build machine wrote it. Under wine a path of
// the Unix host is not a Windows path; wine itself names its Windows form.
std::wstring BinaryPath() {
  const std::wstring binary = WideText(MORVEX_BINARY);
  using DosName = wchar_t* (*)(const char*);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const auto dosName = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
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

// The input goes through a file so that a program that reads little can never
// block the writer; the file goes away with its last handle.
HANDLE InputFile(const std::string& input, SECURITY_ATTRIBUTES& inherited) {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t path[MAX_PATH + 1] = {};
  if (::GetTempPathW(MAX_PATH, folder) == 0 || ::GetTempFileNameW(folder, L"mvx", 0, path) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    &inherited, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  DWORD written = 0;
  ::WriteFile(file, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  return file;
}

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

}  // namespace

// The address-space limit is a POSIX resource limit; the tests that use it are POSIX-only.
BinaryRun RunBinary(const std::vector<std::string>& arguments, const std::string& folder,
                    const std::string& input, const std::vector<std::string>& environment,
                    std::size_t /*addressSpaceLimit*/) {
  BinaryRun run;
  const InheritedSettings settings(environment);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE in = InputFile(input, inherited);
  if (in == INVALID_HANDLE_VALUE) return run;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (::CreatePipe(&readEnd, &writeEnd, &inherited, 0) == 0) {
    ::CloseHandle(in);
    return run;
  }
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  const std::wstring binary = BinaryPath();
  std::wstring commandLine = Quoted(binary);
  for (const std::string& argument : arguments) commandLine += L" " + Quoted(WideText(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  const std::wstring directory = WideText(folder);
  const bool started = ::CreateProcessW(binary.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.c_str(), &startup, &process) != 0;
  ::CloseHandle(writeEnd);
  ::CloseHandle(in);
  if (!started) {
    ::CloseHandle(readEnd);
    return run;
  }

  std::string output;
  std::thread reader([&] {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0) output.append(buffer, n);
  });
  const bool ended = ::WaitForSingleObject(process.hProcess, kRunLimitMilliseconds) == WAIT_OBJECT_0;
  if (!ended) ::TerminateProcess(process.hProcess, 1);
  reader.join();
  DWORD status = 0;
  if (ended && ::GetExitCodeProcess(process.hProcess, &status) != 0) run.status = static_cast<int>(status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(readEnd);
  run.output = WithNewlines(output);
  return run;
}

}  // namespace morvex::testing
