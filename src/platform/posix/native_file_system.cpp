#include "platform/native_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>

#include "platform/posix/termination_signals.h"
#include "platform/thread_signals.h"
#include "platform/write_problem.h"

namespace morvex {
namespace {

std::string Text(std::string_view s) { return std::string(s); }

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder part of a path, "/" included; empty for a bare name.
std::string_view FolderOf(std::string_view path) { return path.substr(0, path.size() - BaseName(path).size()); }

// ".tmp" and six digits.
constexpr std::size_t kTemporarySuffixSize = 10;

bool IsTemporaryName(std::string_view name) {
  if (name.size() <= kTemporarySuffixSize) return false;
  const std::string_view suffix = name.substr(name.size() - kTemporarySuffixSize);
  return suffix.starts_with(".tmp") &&
         std::all_of(suffix.begin() + 4, suffix.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the files with a temporary name that no process holds the lock of
// (CreateTemporaryFile): what a run that was killed left in the folder. A
// file is removed only while this holds its lock and its name still leads to it.
void RemoveAbandonedTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const struct dirent* d = ::readdir(dir)) {
    if (!IsTemporaryName(d->d_name)) continue;
    const int fd = ::openat(dirFd, d->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, d->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      ::unlinkat(dirFd, d->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

unsigned TemporaryNumber() {
  static std::mutex mutex;
  static std::minstd_rand random(static_cast<unsigned>(::getpid()));
  const std::lock_guard<std::mutex> lock(mutex);
  return static_cast<unsigned>(random() % 1000000);
}

unsigned AttributesOf(std::string_view name, const struct stat* st) {
  unsigned attributes = 0;
  if (st == nullptr) {
    attributes |= kAttributeSystem;  // a dangling link
  } else if (S_ISDIR(st->st_mode)) {
    attributes |= kAttributeDirectory;
  } else if (!S_ISREG(st->st_mode)) {
    attributes |= kAttributeSystem;
  }
  if (st != nullptr && (st->st_mode & 0222) == 0) attributes |= kAttributeReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttributeHidden;
  return attributes;
}

bool IsReadOnlyFile(std::string_view path) {
  struct stat st {};
  return ::stat(Text(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0;
}

// An absolute path with no "." or ".." among its parts, as a shell's PWD is:
// read as text, it then means what the system takes it to mean.
bool IsPlainAbsolute(std::string_view path) {
  if (!path.starts_with('/')) return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool SameFolder(std::string_view a, std::string_view b) {
  struct stat first {
  }, second{};
  return ::stat(Text(a).c_str(), &first) == 0 && ::stat(Text(b).c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OpenStatus FailureOf(int error) {
  return error == EMFILE || error == ENFILE ? OpenStatus::kNoHandle : OpenStatus::kFailed;
}

// What a failed write, create or rename tells the user.
void NoteProblemOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return NoteWriteProblem(WriteProblem::kDiskFull);
    case EROFS:
    case EACCES:
    case EPERM: return NoteWriteProblem(WriteProblem::kReadOnly);
    case EFBIG: return NoteWriteProblem(WriteProblem::kTooLarge);
    case ENOENT:
    case ENOTDIR: return NoteWriteProblem(WriteProblem::kNoFolder);
    case EISDIR: return NoteWriteProblem(WriteProblem::kNotAFile);
    default: return NoteWriteProblem(WriteProblem::kUnknown);
  }
}

// Counted against the pool by Adopt before it is made.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::atomic<int>& openFiles) : fd_(fd), openFiles_(openFiles) {}
  ~PosixFile() override { Close(); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::int64_t Length() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  }

  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  bool Write(std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that takes nothing is a full disk.
        NoteProblemOf(n == 0 ? ENOSPC : errno);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The data and the size, which a new file needs to be read back; not the
  // times, which nothing here needs.
  bool Flush() override {
    for (;;) {
      if (::fdatasync(fd_) == 0) return true;
      if (errno != EINTR) {
        NoteProblemOf(errno);
        return false;
      }
    }
  }

  bool Close() override {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    if (result != 0) NoteProblemOf(errno);
    fd_ = -1;
    openFiles_.fetch_sub(1);
    return result == 0;
  }

 private:
  int fd_;
  std::atomic<int>& openFiles_;
};

// Counts the descriptor against the pool, or closes it when the pool is empty.
// Taking the handle first and giving it back keeps the count right under threads.
OpenStatus Adopt(int fd, std::atomic<int>& openFiles, std::unique_ptr<File>& file) {
  if (fd < 0) return FailureOf(errno);
  if (openFiles.fetch_add(1) >= NativeFileSystem::kHandlePoolSize) {
    openFiles.fetch_sub(1);
    ::close(fd);
    return OpenStatus::kNoHandle;
  }
  file = std::make_unique<PosixFile>(fd, openFiles);
  return OpenStatus::kOpened;
}

}  // namespace

NativeFileSystem::NativeFileSystem() { InstallTerminationHandlers(); }

std::size_t NativeFileSystem::PrepareFolder(std::string_view folder) {
  const std::lock_guard<std::mutex> hold(nameLimitsLock_);
  if (const auto known = nameLimits_.find(folder); known != nameLimits_.end()) return known->second;
  // Before this run's first temporary file there, which its lock keeps.
  RemoveAbandonedTemporaries(Text(folder));
  const long limit = ::pathconf(folder.empty() ? "." : Text(folder).c_str(), _PC_NAME_MAX);
  const std::size_t taken = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  nameLimits_.emplace(folder, taken);
  return taken;
}

std::vector<DirectoryEntry> NativeFileSystem::List(std::string_view pattern) {
  const size_t slash = pattern.find_last_of('/');
  const std::string folder = slash == std::string_view::npos ? "." : Text(pattern.substr(0, slash + 1));
  const std::string_view wildcard = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);

  std::vector<DirectoryEntry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  const int dirFd = ::dirfd(dir);
  while (const struct dirent* d = ::readdir(dir)) {
    const std::string_view name = d->d_name;
    if (!MatchesWildcard(wildcard, name)) continue;
    struct stat st {};
    const bool ok = ::fstatat(dirFd, d->d_name, &st, 0) == 0;
    entries.push_back({Text(name), AttributesOf(name, ok ? &st : nullptr)});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<DirectoryEntry> NativeFileSystem::Find(std::string_view path) {
  if (path.empty()) return std::nullopt;
  const std::string p = Text(path);
  // The entry itself first, so that a missing name or a plain file takes one
  // call; a link takes a second for what it leads to.
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
  const bool resolved = !S_ISLNK(st.st_mode) || ::stat(p.c_str(), &st) == 0;
  return DirectoryEntry{Text(BaseName(path)), AttributesOf(BaseName(path), resolved ? &st : nullptr)};
}

std::optional<FolderId> NativeFileSystem::Identify(std::string_view folder) {
  struct stat st {};
  if (::stat(Text(folder.empty() ? "." : folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool NativeFileSystem::HandleAvailable() { return openFiles_.load() < kHandlePoolSize; }

OpenStatus NativeFileSystem::OpenRead(std::string_view path, std::unique_ptr<File>& file) {
  // Non-blocking so that a FIFO put in the file's place cannot stall the run;
  // anything but a regular file is refused once it is open.
  const int fd = ::open(Text(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FailureOf(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return OpenStatus::kFailed;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Adopt(fd, openFiles_, file);
}

OpenStatus NativeFileSystem::Create(std::string_view path, std::unique_ptr<File>& file) {
  if (IsReadOnlyFile(path)) return OpenStatus::kFailed;
  return Adopt(::open(Text(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666), openFiles_,
               file);
}

OpenStatus NativeFileSystem::CreateTemporary(std::string_view target, std::string& temporaryPath,
                                             std::unique_ptr<File>& file) {
  // Beside the target, so that the rename stays within one file system, and
  // within the folder's name limit wherever the target's own name fits.
  const std::string_view folder = FolderOf(target);
  const std::string stem =
      Text(folder) + Text(TemporaryStem(BaseName(target), kTemporarySuffixSize, PrepareFolder(folder)));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[kTemporarySuffixSize + 1];
    std::snprintf(suffix, sizeof suffix, ".tmp%06u", TemporaryNumber());
    const std::string candidate = stem + suffix;
    const int fd = CreateTemporaryFile(candidate.c_str());
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) NoteProblemOf(errno);
    const OpenStatus status = Adopt(fd, openFiles_, file);
    if (status == OpenStatus::kOpened) {
      temporaryPath = candidate;
    } else if (fd >= 0) {
      ::unlink(candidate.c_str());
      ForgetTemporaryFile(candidate);
    }
    return status;
  }
  return OpenStatus::kFailed;
}

bool NativeFileSystem::Replace(std::string_view from, std::string_view to) {
  const std::string target = Text(to);
  struct stat entry {};
  if (::lstat(target.c_str(), &entry) == 0) {
    // A read-only file is kept, and so is one that a link leads to.
    struct stat reached = entry;
    const bool resolved = !S_ISLNK(entry.st_mode) || ::stat(target.c_str(), &reached) == 0;
    if (resolved && !S_ISDIR(reached.st_mode) && (reached.st_mode & 0222) == 0) {
      NoteWriteProblem(WriteProblem::kReadOnly);
      return false;
    }
    // Only a file takes the new content's place: a FIFO, device or socket of
    // that name is left as it is.
    if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) {
      NoteWriteProblem(WriteProblem::kNotAFile);
      return false;
    }
  }
  // Over a file, the two are swapped and the old one, now under the temporary
  // name, is removed later: a rename over a file frees its blocks on the spot
  // (and ext4 starts writing the new data back at once), three times what the
  // swap costs. Where the swap is not to be had, the rename does it all.
  const std::string source = Text(from);
  if (S_ISREG(entry.st_mode) && ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    RemoveLater(source);
    return true;
  }
  if (::rename(source.c_str(), target.c_str()) != 0) {
    NoteProblemOf(errno);
    return false;
  }
  ForgetTemporaryFile(from);
  return true;
}

void NativeFileSystem::RemoveLater(std::string path) {
  std::unique_lock<std::mutex> hold(removalsLock_);
  // The remover leaves the signals to the main thread, as every worker does.
  if (!remover_.joinable()) {
    try {
      remover_ = std::thread([this] {
        LeaveSignalsToMainThread();
        RemoveQueued();
      });
    } catch (const std::system_error&) {
      hold.unlock();
      ForgetTemporaryFile(path);
      ::unlink(path.c_str());
      return;
    }
  }
  // Each waiting file keeps its place among the temporaries that a signal
  // removes: a remover that falls behind holds the caller up before the
  // places run short.
  removalsChanged_.wait(hold, [this] { return removals_.size() < kMostWaitingRemovals; });
  removals_.push_back(std::move(path));
  removalsChanged_.notify_all();
}

void NativeFileSystem::RemoveQueued() {
  std::unique_lock<std::mutex> hold(removalsLock_);
  for (;;) {
    removalsChanged_.wait(hold, [this] { return !removals_.empty() || ending_; });
    if (removals_.empty()) return;
    const std::string path = std::move(removals_.front());
    removals_.pop_front();
    removing_ = true;
    hold.unlock();
    // Noted as a temporary until now, so that a signal removes it too; let go
    // first, since once it is gone another file may take the name.
    ForgetTemporaryFile(path);
    ::unlink(path.c_str());
    hold.lock();
    removing_ = false;
    removalsChanged_.notify_all();
  }
}

void NativeFileSystem::FinishBackgroundWork() {
  std::unique_lock<std::mutex> hold(removalsLock_);
  removalsChanged_.wait(hold, [this] { return removals_.empty() && !removing_; });
}

NativeFileSystem::~NativeFileSystem() {
  {
    const std::lock_guard<std::mutex> hold(removalsLock_);
    ending_ = true;
    removalsChanged_.notify_all();
  }
  if (remover_.joinable()) remover_.join();
}

bool NativeFileSystem::MoveToUnusedName(std::string_view from, std::string_view to) {
  // The look for an entry of that name and the move are one step; a file
  // system that cannot promise it refuses (EINVAL).
  if (::renameat2(AT_FDCWD, Text(from).c_str(), AT_FDCWD, Text(to).c_str(), RENAME_NOREPLACE) != 0) return false;
  ForgetTemporaryFile(from);
  return true;
}

bool NativeFileSystem::Delete(std::string_view path) {
  if (IsReadOnlyFile(path)) return false;
  struct stat st {};
  if (::lstat(Text(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (::unlink(Text(path).c_str()) != 0) return false;
  ForgetTemporaryFile(path);
  return true;
}

void NativeFileSystem::FlushFolder(std::string_view folder) {
  const int fd = ::open(Text(folder.empty() ? "." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems take no flush of a folder (EINVAL); their files are in place all the same.
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

std::string NativeFileSystem::CurrentDirectory() {
  std::string physical(PATH_MAX, '\0');
  if (::getcwd(physical.data(), physical.size()) == nullptr) return {};
  physical.resize(std::char_traits<char>::length(physical.c_str()));
  // The shell's own spelling keeps the links the user went through, so that a
  // textures folder reached by a link still names the folders below it; it is
  // taken only while it leads to this very folder.
  const char* logical = std::getenv("PWD");
  if (logical != nullptr && IsPlainAbsolute(logical) && SameFolder(logical, physical)) return logical;
  return physical;
}

}  // namespace morvex
