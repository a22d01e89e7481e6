#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// Directory-entry attributes as the listings report them; the notes say what
// sets them on POSIX. On Windows they are the system's own bits, except that a
// folder is never read-only or archive-marked there: those bits of a folder
// neither keep files out of it nor say anything else about it.
enum FileAttribute : unsigned {
  kAttributeReadOnly = 1,  // POSIX: no write permission bit at all
  kAttributeHidden = 2,    // POSIX: a name beginning with "." (not "." or "..")
  kAttributeSystem = 4,    // POSIX: neither a regular file nor a directory
  kAttributeDirectory = 16,
  kAttributeArchive = 32,  // POSIX: never set
};

struct DirectoryEntry {
  std::string name;
  unsigned attributes = 0;
};

// An entry that counts as an existing file: neither a directory nor a system file.
inline bool IsPresentFile(const DirectoryEntry& entry) {
  return (entry.attributes & (kAttributeDirectory | kAttributeSystem)) == 0;
}

// "*" matches any run of characters and "?" one; a pattern ending in ".*" also
// matches the name without a dot, so "*.*" matches every name. Case is exact.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

enum class OpenStatus { kOpened, kNoHandle, kFailed };

// An open binary file.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;
  virtual std::int64_t Length() = 0;
  // Reads up to out.size() bytes from `offset`; returns how many were read.
  virtual std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) = 0;
  // Appends every byte or reports failure.
  virtual bool Write(std::span<const std::uint8_t> data) = 0;
  // Puts the data written so far on the disk, so that it outlasts a power cut;
  // false when it may not have reached it.
  virtual bool Flush() = 0;
  // Ends the file; false when data may not have reached it.
  virtual bool Close() = 0;
};

// Identity of a folder, equal for every path that reaches it. `inodeHigh`
// holds the upper half of a 128-bit file id (ReFS gives those) and is 0 elsewhere.
struct FolderId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inodeHigh = 0;
  auto operator<=>(const FolderId&) const = default;
};

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // The entries of the pattern's folder whose names match its last component,
  // sorted by name bytes so that runs repeat. An unreadable folder lists nothing.
  virtual std::vector<DirectoryEntry> List(std::string_view pattern) = 0;
  // Lookup of exactly this path.
  virtual std::optional<DirectoryEntry> Find(std::string_view path) = 0;
  virtual std::optional<FolderId> Identify(std::string_view folder) = 0;

  // Whether the pool of file handles has one free.
  virtual bool HandleAvailable() = 0;
  virtual OpenStatus OpenRead(std::string_view path, std::unique_ptr<File>& file) = 0;
  // Creates or truncates a file; a read-only file is refused.
  virtual OpenStatus Create(std::string_view path, std::unique_ptr<File>& file) = 0;
  // Creates a new file with a unique name beside `target`, for Replace to move into place.
  virtual OpenStatus CreateTemporary(std::string_view target, std::string& temporaryPath,
                                     std::unique_ptr<File>& file) = 0;
  // Moves `from` over `to` in one step; a `to` that is read-only or not a file is refused.
  // Where another program's hold on `to` can refuse it, a short hold is waited out.
  virtual bool Replace(std::string_view from, std::string_view to) = 0;
  // Moves `from` to `to` in one step only while no entry has the name `to`, with
  // no look at `to` beforehand. False, with nothing moved and no problem noted,
  // when `to` exists or the system cannot promise that; Replace then decides.
  virtual bool MoveToUnusedName(std::string_view /*from*/, std::string_view /*to*/) { return false; }
  // Whether another program holds the file open in a way that keeps it from
  // being replaced, which only some systems allow.
  virtual bool InUse(std::string_view /*path*/) { return false; }
  // Deletes a file; a read-only file is refused.
  virtual bool Delete(std::string_view path) = 0;
  // Puts the folder's names (the files moved into it) on the disk. As far as the
  // system allows: the files are in place whether or not it can.
  virtual void FlushFolder(std::string_view folder) = 0;
  // Waits for the work that Replace left to do in the background (removing the
  // files it put aside) to be done.
  virtual void FinishBackgroundWork() {}

  // The current folder, "/"-separated on every system: as the shell reached it,
  // links kept, where the system passes that on and it still leads here; else
  // the folder's own path.
  virtual std::string CurrentDirectory() = 0;

  // The path, "/"-separated, as the system reads it where it resolves a path
  // before use: whole, from the current folder of its drive, with the trailing
  // dots and spaces of its names dropped (Windows). Elsewhere the path itself.
  virtual std::string ResolvedPath(std::string_view path) { return std::string(path); }

  // The text by which this file system tells paths apart: the path itself
  // where names keep their case, and one spelling for every case where the
  // system matches names without regard to it.
  virtual std::string NameKey(std::string_view path) { return std::string(path); }

  // Flushes, once each, the folders that WriteFileAtomically moved a file into
  // since the last call, once the background work is done: at the end of a
  // run, one flush a folder rather than one a file.
  void FlushChangedFolders();
  // Notes the folder of the file `path` for FlushChangedFolders.
  void NoteChangedFolder(std::string_view path);

 private:
  struct ChangedFolder {
    std::string path;            // as the first file noted in it spelled it
    std::optional<FolderId> id;  // none when it could not be identified
  };
  std::mutex changedLock_;
  std::vector<ChangedFolder> changed_;
};

// The first bytes of the file name `name` that leave room for a temporary
// file's suffix of `suffixSize` bytes within a name limit of `limit` bytes,
// cut where no UTF-8 character is split.
std::string_view TemporaryStem(std::string_view name, std::size_t suffixSize, std::size_t limit);

// Whether a file's path named an entry of any kind when its write was decided:
// a new name is first tried with MoveToUnusedName.
enum class Target { kNew, kExisting };

// Whether a file's data is flushed to the disk before the file takes its name.
// What a later run makes again from the same inputs is not: after a power cut
// it may be empty or zero-filled, which that run finds and writes again. What
// exists nowhere else is, so that a power cut leaves the old file or the new.
enum class Durability { kMadeAgain, kOnlyCopy };

// Reads a whole file; false when it could not be read completely.
bool ReadWholeFile(File& file, std::vector<std::uint8_t>& bytes);

// The complete new content of a file, written beside it under a temporary name
// and not yet in its place: a write that may be made ahead, on any thread, and
// put in place later. A temporary that is never committed is removed.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Writes `data` beside `path`, flushed to the disk for kOnlyCopy. False on
  // failure, with nothing staged; a temporary that cannot be removed is named
  // in `leftBehind`, which is otherwise left empty.
  [[nodiscard]] bool Stage(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data,
                           Durability durability, std::string& leftBehind);
  // The same for data made piece by piece: `write` hands every piece to the
  // file and says whether all of them were written.
  [[nodiscard]] bool Stage(FileSystem& files, std::string_view path, const std::function<bool(File&)>& write,
                           Durability durability, std::string& leftBehind);
  // Moves the staged file to `path` and notes its folder as changed: to a new
  // name where `target` says there is none and nothing has taken it since, else
  // over what is there. False on failure, the temporary removed or named in
  // `leftBehind`.
  [[nodiscard]] bool Commit(std::string_view path, Target target, std::string& leftBehind);
  bool staged() const { return files_ != nullptr; }

 private:
  void Discard();

  FileSystem* files_ = nullptr;
  std::string temporary_;
};

// Writes `data` as the complete new content of `path` through a temporary file,
// so that `path` never holds a partial file, and notes its folder as changed:
// a file that a later run makes again (Durability::kMadeAgain), not flushed.
// False on failure, the temporary file removed; one that cannot be removed is
// named in `leftBehind`, which is otherwise left empty.
bool WriteFileAtomically(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data,
                         std::string& leftBehind);
// The same for a caller that has just looked `path` up (`target` says what it
// found) and says whether the data exists anywhere else.
bool WriteFileAtomically(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data, Target target,
                         Durability durability, std::string& leftBehind);
// The same, for a caller with no one to tell of a temporary file left behind.
bool WriteFileAtomically(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data);
// The same for content made piece by piece, so that it never needs to be held
// whole: `write` hands every piece to the file and says whether all of them
// were written.
bool WriteFileAtomically(FileSystem& files, std::string_view path, const std::function<bool(File&)>& write);

// The console line that names a temporary file a failed write left behind.
std::string LeftBehindLine(std::string_view temporary);

// "PATH is in use by another program" when another program's hold on `path` is
// what kept a write from replacing it, else empty: the reason a failed write's
// line gives.
std::string InUseReason(FileSystem& files, std::string_view path);

}  // namespace morvex
