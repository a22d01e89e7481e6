/*
 * Replaces files whole: new content goes to a temporary file beside the target and takes the
 * target's name only once it is written and closed. A StagedFile owns that temporary between Stage
 * and Commit and deletes it if it is dropped in between; the WriteFileAtomically overloads run
 * both steps in one call. A successful Commit notes the target's folder in the FileSystem, under a
 * lock, and FlushChangedFolders flushes the noted folders later.
 */
#include "platform/file_system.h"

#include <utility>

#include "platform/console.h"
#include "platform/write_problem.h"

namespace morvex {
namespace {

bool MatchGlob(std::string_view pattern, std::string_view name) {
  // Iterative matching with one backtrack point: linear enough for file names.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // Lets the last star take one more character and retries behind it. For "*ab" on "aab", "b"
      // fails against the second "a", so the star takes the first "a" and "ab" then fits. Earlier
      // stars need no retry, as the last one can take up whatever they would.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (MatchGlob(pattern, name)) return true;
  // "read.*" is retried as "read", which matches the dotless name "read".
  if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    return MatchGlob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::string_view TemporaryStem(std::string_view name, std::size_t suffixSize, std::size_t limit) {
  if (name.size() + suffixSize <= limit) return name;
  // `name` is longer than `size` here, so name[size], the first byte cut off, can be read. While
  // it is a continuation byte the cut would split a character: a cut at 2 in "aé" (3 bytes) moves
  // back to 1.
  std::size_t size = limit > suffixSize ? limit - suffixSize : 0;
  while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
  return name.substr(0, size);
}

bool ReadWholeFile(File& file, std::vector<std::uint8_t>& bytes) {
  const std::int64_t length = file.Length();
  if (length < 0) return false;
  bytes.assign(static_cast<size_t>(length), 0);
  // A short read fails but leaves `bytes` at full length, its unread tail zero.
  return file.ReadAt(0, bytes) == bytes.size();
}

// Emptying `other` keeps its destructor from deleting the temporary that now belongs here.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : files_(std::exchange(other.files_, nullptr)), temporary_(std::move(other.temporary_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    files_ = std::exchange(other.files_, nullptr);
    temporary_ = std::move(other.temporary_);
  }
  return *this;
}

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() {
  // A non-null `files_` marks an owned temporary, so the file system must outlive a staged file.
  if (files_ != nullptr) files_->Delete(temporary_);
  files_ = nullptr;
  temporary_.clear();
}

bool StagedFile::Stage(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data,
                       Durability durability, std::string& leftBehind) {
  return Stage(
      files, path, [data](File& file) { return file.Write(data); }, durability, leftBehind);
}

bool StagedFile::Stage(FileSystem& files, std::string_view path, const std::function<bool(File&)>& write,
                       Durability durability, std::string& leftBehind) {
  Discard();
  leftBehind.clear();
  std::string temporary;
  std::unique_ptr<File> file;
  if (files.CreateTemporary(path, temporary, file) != OpenStatus::kOpened) return false;
  const bool written = write(*file) && (durability == Durability::kMadeAgain || file->Flush());
  // Close comes first in the test so that it runs even after a failed write, before the temporary
  // is deleted below.
  if (file->Close() && written) {
    files_ = &files;
    temporary_ = std::move(temporary);
    return true;
  }
  // A failed delete counts as left behind only if the file is still there.
  if (!files.Delete(temporary) && files.Find(temporary)) leftBehind = temporary;
  return false;
}

bool StagedFile::Commit(std::string_view path, Target target, std::string& leftBehind) {
  leftBehind.clear();
  // Needs a successful Stage before it: `files_` is not checked for null.
  FileSystem& files = *files_;
  const bool moved =
      (target == Target::kNew && files.MoveToUnusedName(temporary_, path)) || files.Replace(temporary_, path);
  if (moved) {
    files.NoteChangedFolder(path);
  } else if (!files.Delete(temporary_) && files.Find(temporary_)) {
    leftBehind = temporary_;
  }
  // Cleared after failure too, so the destructor does not delete a second time.
  files_ = nullptr;
  temporary_.clear();
  return moved;
}

bool WriteFileAtomically(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data,
                         std::string& leftBehind) {
  return WriteFileAtomically(files, path, data, files.Find(path) ? Target::kExisting : Target::kNew,
                             Durability::kMadeAgain, leftBehind);
}

bool WriteFileAtomically(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data, Target target,
                         Durability durability, std::string& leftBehind) {
  NoteWriteProblem(WriteProblem::kUnknown);
  StagedFile staged;
  return staged.Stage(files, path, data, durability, leftBehind) && staged.Commit(path, target, leftBehind);
}

bool WriteFileAtomically(FileSystem& files, std::string_view path, std::span<const std::uint8_t> data) {
  std::string leftBehind;
  return WriteFileAtomically(files, path, data, leftBehind);
}

bool WriteFileAtomically(FileSystem& files, std::string_view path, const std::function<bool(File&)>& write) {
  NoteWriteProblem(WriteProblem::kUnknown);
  const Target target = files.Find(path) ? Target::kExisting : Target::kNew;
  std::string leftBehind;
  StagedFile staged;
  return staged.Stage(files, path, write, Durability::kMadeAgain, leftBehind) &&
         staged.Commit(path, target, leftBehind);
}

std::string LeftBehindLine(std::string_view temporary) {
  std::string line = PrintableName(temporary);
  line.append(": unable to remove temporary file!");
  return line;
}

std::string InUseReason(FileSystem& files, std::string_view path) {
  if (!files.InUse(path)) return {};
  return PrintableName(path) + " is in use by another program";
}

void FileSystem::NoteChangedFolder(std::string_view path) {
  // Keeps the slash: "maps/a.png" gives "maps/", and a bare name gives the empty text, as npos + 1
  // is 0.
  const std::string_view folder = path.substr(0, path.rfind('/') + 1);
  const std::lock_guard<std::mutex> hold(changedLock_);
  // Most files follow one in the same folder, spelled the same way.
  if (!changed_.empty() && changed_.back().path == folder) return;
  const std::optional<FolderId> id = Identify(folder);
  for (const ChangedFolder& known : changed_) {
    // Two spellings of one folder share an id and are kept once; without an id only the spelling
    // counts.
    if (known.path == folder || (id && known.id == id)) return;
  }
  changed_.push_back({std::string(folder), id});
}

void FileSystem::FlushChangedFolders() {
  FinishBackgroundWork();
  std::vector<ChangedFolder> folders;
  {
    // Swapped out under the lock but flushed outside it, so slow flushes do not hold up threads
    // noting folders; what they note meanwhile waits for the next call.
    const std::lock_guard<std::mutex> hold(changedLock_);
    folders.swap(changed_);
  }
  for (const ChangedFolder& folder : folders) FlushFolder(folder.path);
}

}  // namespace morvex
