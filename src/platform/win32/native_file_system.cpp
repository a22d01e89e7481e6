#include "platform/native_file_system.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "platform/win32/wide_text.h"
#include "platform/write_problem.h"

namespace morvex {
namespace {

// Paths at least this long go to the system in the \\?\ form, which has no
// MAX_PATH limit; shorter ones keep the ordinary form with its usual rules.
constexpr size_t kLongPath = MAX_PATH - 12;
// NTFS's limit on one name, in UTF-16 units.
constexpr size_t kNameLimit = 255;
constexpr unsigned kReportedAttributes =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeDirectory | kAttributeArchive;

size_t NameStart(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// The path made whole as the system resolves it: a bare name and a
// drive-relative path read from the current folder (of their drive), ".." and
// "." resolved, the trailing dots and spaces of a name dropped, backslashes
// alone. Empty when the system cannot resolve it.
std::wstring FullPath(const std::wstring& wide) {
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  const DWORD used = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (used == 0 || used >= length) return {};
  full.resize(used);
  return full;
}

// What every Win32 call is given: the whole path, so that a call that works
// from a file's folder (ReplaceFileW's temporary name) has one for a bare
// name too. Paths at least kLongPath long take the \\?\ form, which has no
// MAX_PATH limit and is taken as it is: the path is whole by then.
std::wstring SystemPath(std::string_view path) {
  std::wstring wide = WideText(path);
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::wstring full = FullPath(wide);
  if (full.empty()) return wide;
  if (full.size() < kLongPath) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// What the system reports of a link or junction is the link itself; what the
// listings need is what it leads to, and a link that leads nowhere is no file.
unsigned AttributesOf(std::string_view path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const HANDLE target = ::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool resolved = target != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(target, &info) != 0;
    if (target != INVALID_HANDLE_VALUE) ::CloseHandle(target);
    if (!resolved) return kAttributeSystem;
    attributes = info.dwFileAttributes;
  }
  unsigned result = attributes & kReportedAttributes;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) result |= kAttributeSystem;
  // A folder's read-only bit keeps nothing out of it (Explorer sets it on every
  // folder it customises), and its archive bit only marks it for backup tools:
  // neither tells the listings anything about the folder.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) result &= ~(kAttributeReadOnly | kAttributeArchive);
  return result;
}

std::optional<DWORD> RawAttributes(std::string_view path) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

bool IsReadOnlyFile(std::string_view path) {
  const auto attributes = RawAttributes(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (*attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Upper case as the file system compares names, so that a listing matches the
// names that opening a file would match.
std::string FoldedCase(std::string_view text) {
  std::wstring wide = WideText(text);
  if (!wide.empty()) ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8Text(wide);
}

// What a failed write, create or rename tells the user.
void NoteProblemOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return NoteWriteProblem(WriteProblem::kDiskFull);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return NoteWriteProblem(WriteProblem::kReadOnly);
    case ERROR_FILE_TOO_LARGE: return NoteWriteProblem(WriteProblem::kTooLarge);
    case ERROR_PATH_NOT_FOUND: return NoteWriteProblem(WriteProblem::kNoFolder);
    default: return NoteWriteProblem(WriteProblem::kUnknown);
  }
}

OpenStatus FailureOf(DWORD error) {
  return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NO_SYSTEM_RESOURCES ? OpenStatus::kNoHandle
                                                                                  : OpenStatus::kFailed;
}

// Temporaries that exist right now, removed when the console is interrupted or
// closed, so that an ended run leaves none behind.
std::mutex temporariesLock;
std::set<std::wstring> temporaries;

BOOL WINAPI RemoveTemporaries(DWORD) {
  const std::lock_guard<std::mutex> hold(temporariesLock);
  for (const std::wstring& path : temporaries) ::DeleteFileW(path.c_str());
  temporaries.clear();
  return FALSE;
}

void Remember(const std::wstring& temporary) {
  const std::lock_guard<std::mutex> hold(temporariesLock);
  temporaries.insert(temporary);
}

void Forget(const std::wstring& path) {
  const std::lock_guard<std::mutex> hold(temporariesLock);
  temporaries.erase(path);
}

// The handle pool's count; several threads may open files at once.
class PoolSlot {
 public:
  explicit PoolSlot(std::atomic<int>& openFiles) : count_(openFiles) {
    taken_ = count_.fetch_add(1) < NativeFileSystem::kHandlePoolSize;
    if (!taken_) count_.fetch_sub(1);
  }
  ~PoolSlot() {
    if (taken_) count_.fetch_sub(1);
  }
  PoolSlot(const PoolSlot&) = delete;
  PoolSlot& operator=(const PoolSlot&) = delete;

  bool taken() const { return taken_; }
  // The open file owns the slot from now on.
  void Keep() { taken_ = false; }

 private:
  std::atomic<int>& count_;
  bool taken_;
};

class Win32File final : public File {
 public:
  Win32File(HANDLE handle, std::atomic<int>& openFiles) : handle_(handle), openFiles_(openFiles) {}
  ~Win32File() override { Close(); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  std::int64_t Length() override {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle_, &size) != 0 ? size.QuadPart : -1;
  }

  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const std::uint64_t at = static_cast<std::uint64_t>(offset) + done;
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1 << 30));
      DWORD read = 0;
      if (::ReadFile(handle_, out.data() + done, chunk, &read, &where) == 0 || read == 0) break;
      done += read;
    }
    return done;
  }

  bool Write(std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 30));
      DWORD written = 0;
      if (::WriteFile(handle_, data.data() + done, chunk, &written, nullptr) == 0 || written == 0) {
        NoteProblemOf(written == 0 ? ERROR_DISK_FULL : ::GetLastError());
        return false;
      }
      done += written;
    }
    return true;
  }

  bool Flush() override {
    if (::FlushFileBuffers(handle_) != 0) return true;
    NoteProblemOf(::GetLastError());
    return false;
  }

  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    openFiles_.fetch_sub(1);
    return closed;
  }

 private:
  HANDLE handle_;
  std::atomic<int>& openFiles_;
};

enum class Content { kKept, kCut };

// Opens `path` against a slot of the pool. Only a disk file is kept: a device
// or pipe of that name (the counterparts of a FIFO) is closed again at once,
// before any content is cut.
OpenStatus Open(const std::wstring& path, DWORD access, DWORD disposition, Content content, std::atomic<int>& openFiles,
                std::unique_ptr<File>& file) {
  PoolSlot slot(openFiles);
  if (!slot.taken()) return OpenStatus::kNoHandle;
  // A file is read whatever other programs do with it meanwhile, writing
  // included (an image still open in an editor); a file written here is shared
  // for reading only.
  const DWORD sharing = (access & GENERIC_WRITE) != 0 ? FILE_SHARE_READ | FILE_SHARE_DELETE
                                                      : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE handle =
      ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    NoteProblemOf(error);
    return FailureOf(error);
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK || (content == Content::kCut && ::SetEndOfFile(handle) == 0)) {
    ::CloseHandle(handle);
    return OpenStatus::kFailed;
  }
  slot.Keep();
  file = std::make_unique<Win32File>(handle, openFiles);
  return OpenStatus::kOpened;
}

// A file open in another program without delete sharing (an editor, an
// indexer, a virus scanner for a moment) cannot be replaced while it is held;
// a short hold is waited out, about a second in all.
constexpr int kInUseAttempts = 20;
constexpr DWORD kInUsePauseMilliseconds = 50;

bool IsInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// Opening for deletion is what a replacement needs and what a program holding
// the file without delete sharing refuses.
bool HeldByAnother(const std::wstring& path) {
  const HANDLE handle = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

std::wstring Backslashed(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// An existing file is replaced in place, so that it keeps its attributes
// (hidden, system), its access rights and its creation time; a new one is
// renamed into place. ReplaceFileW finds the folder for its own temporary
// name by the last backslash, so it is given none but backslashes; and a file
// held by another program is not handed to it, since wine's leaves a
// temporary file behind for every refusal.
bool MoveIntoPlace(const std::wstring& source, const std::wstring& target, DWORD& error) {
  const bool exists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (exists && HeldByAnother(target)) {
    error = ERROR_SHARING_VIOLATION;
    return false;
  }
  const bool moved =
      exists ? ::ReplaceFileW(Backslashed(target).c_str(), Backslashed(source).c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) != 0
             : ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  error = moved ? ERROR_SUCCESS : ::GetLastError();
  return moved;
}

// A name beside `target` that no other run and no other thread picks, cut so
// that it stays within the limit on one name.
std::wstring TemporaryName(std::string_view target, unsigned serial) {
  const std::string suffix = ".tmp" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial);
  const size_t nameStart = NameStart(target);
  // Cut in UTF-8 bytes, never fewer than the name's UTF-16 units: the name then
  // fits a volume that counts either.
  const std::string_view stem = TemporaryStem(target.substr(nameStart), suffix.size(), kNameLimit);
  return WideText(std::string(target.substr(0, nameStart)) + std::string(stem) + suffix);
}

// The process number in a temporary name that TemporaryName gave: the name,
// ".tmp", the number, "-" and a serial number. Nothing for any other name.
std::optional<DWORD> TemporaryOwner(std::wstring_view name) {
  const size_t mark = name.rfind(L".tmp");
  if (mark == std::wstring_view::npos || mark == 0) return std::nullopt;
  const std::wstring_view rest = name.substr(mark + 4);
  const size_t dash = rest.find(L'-');
  const auto digits = [](std::wstring_view text) {
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  };
  if (dash == std::wstring_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) {
    return std::nullopt;
  }
  std::uint64_t owner = 0;
  for (const wchar_t c : rest.substr(0, dash)) owner = owner * 10 + static_cast<std::uint64_t>(c - L'0');
  if (owner > MAXDWORD) return std::nullopt;
  return static_cast<DWORD>(owner);
}

// Whether the process numbered `owner` still runs and had started when the
// file was made: a number given again since belongs to another process. A
// process this one may not look at counts as running.
bool StillRunning(DWORD owner, const FILETIME& made) {
  if (owner == ::GetCurrentProcessId()) return true;
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  FILETIME started{}, ended{}, kernel{}, user{};
  const bool running = ::GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE &&
                       ::GetProcessTimes(process, &started, &ended, &kernel, &user) != 0 &&
                       ::CompareFileTime(&started, &made) <= 0;
  ::CloseHandle(process);
  return running;
}

// Removes from `folder` the temporary files whose process has ended: what a
// run that was killed left there.
void RemoveAbandonedTemporaries(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(SystemPath(folder + "*.tmp*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) continue;
    const std::optional<DWORD> owner = TemporaryOwner(found.cFileName);
    if (owner && !StillRunning(*owner, found.ftCreationTime)) {
      ::DeleteFileW(SystemPath(folder + Utf8Text(found.cFileName)).c_str());
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
}

}  // namespace

std::vector<DirectoryEntry> NativeFileSystem::List(std::string_view pattern) {
  const size_t nameStart = NameStart(pattern);
  const std::string folder(pattern.substr(0, nameStart));
  const std::string wildcard = FoldedCase(pattern.substr(nameStart));

  std::vector<DirectoryEntry> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(SystemPath(folder + "*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return entries;
  // The system's own matching also tries short 8.3 names and has rules of its
  // own; every name is matched here instead, as on every system.
  do {
    std::string name = Utf8Text(found.cFileName);
    if (!MatchesWildcard(wildcard, FoldedCase(name))) continue;
    const unsigned attributes = AttributesOf(folder + name, found.dwFileAttributes);
    entries.push_back({std::move(name), attributes});
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<DirectoryEntry> NativeFileSystem::Find(std::string_view path) {
  if (path.empty() || path.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  const auto attributes = RawAttributes(path);
  if (!attributes) return std::nullopt;
  return DirectoryEntry{std::string(path.substr(NameStart(path))), AttributesOf(path, *attributes)};
}

std::optional<FolderId> NativeFileSystem::Identify(std::string_view folder) {
  const HANDLE handle = ::CreateFileW(SystemPath(folder.empty() ? "." : folder).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  // The 64-bit file index is not unique on ReFS (a Dev Drive), whose ids have
  // 128 bits; a volume that has the 128-bit id gives it here.
  FILE_ID_INFO whole{};
  const bool wholeKnown = known && ::GetFileInformationByHandleEx(handle, FileIdInfo, &whole, sizeof whole) != 0;
  ::CloseHandle(handle);
  if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::nullopt;
  if (!wholeKnown) {
    return FolderId{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
  }
  FolderId id{whole.VolumeSerialNumber, 0, 0};
  for (int i = 7; i >= 0; --i) {
    id.inode = id.inode << 8 | whole.FileId.Identifier[i];
    id.inodeHigh = id.inodeHigh << 8 | whole.FileId.Identifier[i + 8];
  }
  return id;
}

NativeFileSystem::NativeFileSystem() {
  static std::once_flag installed;
  std::call_once(installed, [] { ::SetConsoleCtrlHandler(RemoveTemporaries, TRUE); });
}

bool NativeFileSystem::HandleAvailable() { return openFiles_.load() < kHandlePoolSize; }

OpenStatus NativeFileSystem::OpenRead(std::string_view path, std::unique_ptr<File>& file) {
  return Open(SystemPath(path), GENERIC_READ, OPEN_EXISTING, Content::kKept, openFiles_, file);
}

OpenStatus NativeFileSystem::Create(std::string_view path, std::unique_ptr<File>& file) {
  if (IsReadOnlyFile(path)) return OpenStatus::kFailed;
  // Opened and then cut, not created anew: the system refuses to create over a
  // hidden file, which still takes new content.
  return Open(SystemPath(path), GENERIC_WRITE, OPEN_ALWAYS, Content::kCut, openFiles_, file);
}

OpenStatus NativeFileSystem::CreateTemporary(std::string_view target, std::string& temporaryPath,
                                             std::unique_ptr<File>& file) {
  static std::atomic<unsigned> serial{0};
  {
    // Once a folder, before this run's first temporary file there.
    const std::string folder(target.substr(0, NameStart(target)));
    const std::lock_guard<std::mutex> hold(sweptLock_);
    if (swept_.insert(folder).second) RemoveAbandonedTemporaries(folder);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate = TemporaryName(target, serial.fetch_add(1));
    const std::string candidateText = Utf8Text(candidate);
    const std::wstring systemPath = SystemPath(candidateText);
    const OpenStatus status = Open(systemPath, GENERIC_WRITE, CREATE_NEW, Content::kKept, openFiles_, file);
    if (status == OpenStatus::kFailed && ::GetFileAttributesW(systemPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
      continue;
    }
    if (status == OpenStatus::kOpened) {
      Remember(systemPath);
      temporaryPath = candidateText;
    }
    return status;
  }
  return OpenStatus::kFailed;
}

bool NativeFileSystem::Replace(std::string_view from, std::string_view to) {
  // Only a file takes the new content's place: a folder or device of that name
  // is left as it is, and so is a read-only file.
  if (const auto attributes = RawAttributes(to)) {
    if ((*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      NoteWriteProblem(WriteProblem::kNotAFile);
      return false;
    }
    if ((*attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      NoteWriteProblem(WriteProblem::kReadOnly);
      return false;
    }
  }
  const std::wstring source = SystemPath(from);
  const std::wstring target = SystemPath(to);
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 1; !MoveIntoPlace(source, target, error); ++attempt) {
    if (!IsInUse(error) || attempt == kInUseAttempts) {
      NoteProblemOf(error);
      return false;
    }
    ::Sleep(kInUsePauseMilliseconds);
  }
  Forget(source);
  return true;
}

bool NativeFileSystem::MoveToUnusedName(std::string_view from, std::string_view to) {
  const std::wstring source = SystemPath(from);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when any entry has the name.
  if (::MoveFileExW(source.c_str(), SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH) == 0) return false;
  Forget(source);
  return true;
}

bool NativeFileSystem::InUse(std::string_view path) { return HeldByAnother(SystemPath(path)); }

bool NativeFileSystem::Delete(std::string_view path) {
  const auto attributes = RawAttributes(path);
  if (!attributes || (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;
  const std::wstring target = SystemPath(path);
  if (::DeleteFileW(target.c_str()) == 0) return false;
  Forget(target);
  return true;
}

void NativeFileSystem::FlushFolder(std::string_view folder) {
  // A folder takes a flush through a handle that may write, where the volume allows it.
  const HANDLE handle = ::CreateFileW(SystemPath(folder.empty() ? "." : folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(handle);
  ::CloseHandle(handle);
}

std::string NativeFileSystem::NameKey(std::string_view path) { return FoldedCase(path); }

std::string NativeFileSystem::ResolvedPath(std::string_view path) {
  std::wstring wide = WideText(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  const std::wstring full = FullPath(wide);
  std::string resolved = Utf8Text(full.empty() ? wide : full);
  std::replace(resolved.begin(), resolved.end(), '\\', '/');
  return resolved;
}

std::string NativeFileSystem::CurrentDirectory() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::wstring buffer(length, L'\0');
  const DWORD used = ::GetCurrentDirectoryW(length, buffer.data());
  if (used == 0 || used >= length) return {};
  buffer.resize(used);
  // Paths inside the program are "/"-separated on every system.
  std::string folder = Utf8Text(buffer);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

}  // namespace morvex
