/*
 * Holds a tree of files in a map from canonical path to node, so that code using the file system
 * interface can be tested without a disk and made to fail on demand. An open file keeps only its
 * path and looks its node up at each operation, which then works on what the map holds at that
 * moment. Budgets, flags and path sets steer the failures, and `durability` lists flushes,
 * replacements and moves in the order they came. Methods that take the lock call others that take
 * it too, so one thread must be able to hold it more than once.
 */
#include "support/memory_file_system.h"

#include <algorithm>

#include "platform/locale.h"
#include "platform/write_problem.h"

namespace morvex::testing {
namespace {

// Must not outlive the file system it refers to. Once its path is deleted or moved away, Length
// gives -1, ReadAt gives 0 and Write fails, until something is stored under that path again.
class MemoryFile final : public File {
 public:
  MemoryFile(MemoryFileSystem& owner, std::string path, bool writing)
      : owner_(owner), path_(std::move(path)), writing_(writing) {}

  std::int64_t Length() override {
    const auto lock = owner_.Lock();
    const auto* node = owner_.Get(path_);
    return node ? static_cast<std::int64_t>(node->bytes.size()) : -1;
  }
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    const auto lock = owner_.Lock();
    const auto* node = owner_.Get(path_);
    // This check comes before the subtraction below, which would wrap for an offset past the end.
    // With 10 bytes, offset 8 and room for 4, two bytes are read.
    if (node == nullptr || offset < 0 || static_cast<std::uint64_t>(offset) >= node->bytes.size()) return 0;
    std::size_t n = std::min(out.size(), node->bytes.size() - static_cast<std::size_t>(offset));
    // A negative budget means no limit. Otherwise it is shared by all files of this file system:
    // with 3 left, a read of 8 gives 3 bytes and the next one 0.
    if (owner_.readBudget >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(owner_.readBudget));
    std::copy_n(node->bytes.begin() + offset, n, out.begin());
    if (owner_.readBudget >= 0) owner_.readBudget -= static_cast<std::int64_t>(n);
    return n;
  }
  bool Write(std::span<const std::uint8_t> data) override {
    const auto lock = owner_.Lock();
    auto* node = owner_.Get(path_);
    if (!writing_ || node == nullptr) return false;
    // Data always goes to the end of the file. When the budget runs out the part that fits is
    // still stored: 8 bytes with 5 left stores 5, notes a full disk and returns false, as a disk
    // filling up would.
    std::size_t n = data.size();
    if (owner_.writeBudget >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(owner_.writeBudget));
    node->bytes.insert(node->bytes.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    if (owner_.writeBudget >= 0) owner_.writeBudget -= static_cast<std::int64_t>(n);
    if (n != data.size()) NoteWriteProblem(WriteProblem::kDiskFull);
    return n == data.size();
  }
  bool Flush() override {
    const auto lock = owner_.Lock();
    // Logged before the result is known, so failed flushes are in the list as well.
    owner_.durability.push_back("flush " + path_);
    return writing_ && !owner_.flushesFail;
  }
  bool Close() override { return true; }

 private:
  MemoryFileSystem& owner_;
  std::string path_;
  bool writing_;
};

// A path ending in a slash would give an empty name; Find passes a canonical one, which never
// does.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Gives each spelling of a path one key: "/a//./b/" becomes "a/b", and "/" and "." become the
// empty string, which stands for the root. A ".." is kept as an ordinary part, not resolved.
std::string MemoryFileSystem::Canonical(std::string_view path) {
  std::string result;
  size_t start = 0;
  // The bound includes path.size() so that the loop ends only after the last part, when `start` is
  // one past it.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!result.empty()) result += '/';
      result += part;
    }
    start = end + 1;
  }
  return result;
}

// Expects a canonical path and marks every folder above it, not the path itself: "a/b/c" gives "a"
// and "a/b".
void MemoryFileSystem::AddParents(const std::string& canonical) {
  for (size_t slash = canonical.find('/'); slash != std::string::npos; slash = canonical.find('/', slash + 1)) {
    nodes_[canonical.substr(0, slash)].directory = true;
  }
}

void MemoryFileSystem::AddFile(std::string_view path, std::vector<std::uint8_t> bytes) {
  const auto lock = Lock();
  const std::string c = Canonical(path);
  AddParents(c);
  // Replaces whatever was there, flags included, so a file added again is no longer read-only.
  nodes_[c] = Node{false, false, false, std::move(bytes), now};
}

void MemoryFileSystem::AddFile(std::string_view path, std::string_view text) {
  AddFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void MemoryFileSystem::AddFolder(std::string_view path) {
  const auto lock = Lock();
  const std::string c = Canonical(path);
  AddParents(c);
  nodes_[c].directory = true;
}

bool MemoryFileSystem::Exists(std::string_view path) const {
  const auto lock = Lock();
  return nodes_.count(Canonical(path)) != 0;
}

// Holds the paths asked for with Find, found or not, and those OpenRead opened. Exists adds
// nothing to it, so a test may look without leaving a trace.
std::set<std::string> MemoryFileSystem::PathsRead() const {
  const auto lock = Lock();
  return read_;
}

// The lock taken here ends with the call. A caller that uses the pointer must hold the lock
// itself, and must not use it after the node is erased.
MemoryFileSystem::Node* MemoryFileSystem::Get(std::string_view path) {
  const auto lock = Lock();
  const auto it = nodes_.find(Canonical(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

std::vector<std::string> MemoryFileSystem::Paths() const {
  const auto lock = Lock();
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) {
    if (!node.directory) paths.push_back(path);
  }
  return paths;
}

unsigned MemoryFileSystem::AttributesOf(const std::string& name, const Node& node) const {
  unsigned attributes = 0;
  if (node.directory) attributes |= kAttributeDirectory;
  if (node.special) attributes |= kAttributeSystem;
  if (node.readOnly) attributes |= kAttributeReadOnly;
  // Names starting with a dot count as hidden, such as ".cache", but not "." and "..".
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttributeHidden;
  return attributes;
}

std::vector<DirectoryEntry> MemoryFileSystem::List(std::string_view pattern) {
  const auto lock = Lock();
  const size_t slash = pattern.find_last_of('/');
  const std::string folder = slash == std::string_view::npos ? "" : Canonical(pattern.substr(0, slash));
  const std::string_view wildcard = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
  std::vector<DirectoryEntry> entries;
  // An unlistable folder looks the same to the caller as a missing one: no entries, not even the
  // dots.
  if (unlistable.count(folder) != 0) return entries;
  // The root needs no node of its own, so it is not looked up.
  if (!folder.empty()) {
    const auto it = nodes_.find(folder);
    if (it == nodes_.end() || !it->second.directory) return entries;
  }
  for (const char* dots : {".", ".."}) {
    if (MatchesWildcard(wildcard, dots)) entries.push_back({dots, kAttributeDirectory});
  }
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (const auto& [path, node] : nodes_) {
    // The slash in the prefix keeps "ab/x" out of a listing of "a". The test on the name below
    // then drops deeper paths such as "a/b/c", leaving the direct children.
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string name = path.substr(prefix.size());
    if (name.empty() || name.find('/') != std::string::npos) continue;
    if (MatchesWildcard(wildcard, name)) entries.push_back({name, AttributesOf(name, node)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<DirectoryEntry> MemoryFileSystem::Find(std::string_view path) {
  const auto lock = Lock();
  // Noted before the lookup, so that paths which turn out to be missing are recorded too.
  read_.insert(Canonical(path));
  const Node* node = Get(path);
  if (node == nullptr || path.empty()) return std::nullopt;
  const std::string name(BaseName(Canonical(path)));
  return DirectoryEntry{name, AttributesOf(name, *node)};
}

std::optional<FolderId> MemoryFileSystem::Identify(std::string_view folder) {
  const auto lock = Lock();
  const std::string c = Canonical(folder);
  const auto it = nodes_.find(c);
  if (!c.empty() && (it == nodes_.end() || !it->second.directory)) return std::nullopt;
  // The id comes from the canonical path, so "a/b" and "./a//b/" are the same folder. A folder
  // under a new name gets a new id.
  return FolderId{1, static_cast<std::uint64_t>(std::hash<std::string>{}(c))};
}

OpenStatus MemoryFileSystem::OpenRead(std::string_view path, std::unique_ptr<File>& file) {
  const auto lock = Lock();
  // Comes before any look at the path, so running out of handles is reported even for a file that
  // does not exist.
  if (!handlesAvailable) return OpenStatus::kNoHandle;
  const Node* node = Get(path);
  if (node == nullptr || node->directory || node->special || failOpen.count(Canonical(path)) != 0) {
    return OpenStatus::kFailed;
  }
  read_.insert(Canonical(path));
  file = std::make_unique<MemoryFile>(*this, Canonical(path), false);
  return OpenStatus::kOpened;
}

OpenStatus MemoryFileSystem::Create(std::string_view path, std::unique_ptr<File>& file) {
  const auto lock = Lock();
  if (!handlesAvailable) return OpenStatus::kNoHandle;
  const std::string c = Canonical(path);
  const Node* node = Get(c);
  if (failOpen.count(c) != 0 || (node != nullptr && (node->directory || node->readOnly || node->special))) {
    return OpenStatus::kFailed;
  }
  // Empties an existing file and makes missing parent folders, so creating never fails for want of
  // a folder. `node` is not used after this.
  AddFile(c);
  file = std::make_unique<MemoryFile>(*this, c, true);
  return OpenStatus::kOpened;
}

OpenStatus MemoryFileSystem::CreateTemporary(std::string_view target, std::string& temporaryPath,
                                             std::unique_ptr<File>& file) {
  const auto lock = Lock();
  // The set is asked about the target, since Create below sees only the temporary name and would
  // not find it there.
  if (failOpen.count(Canonical(target)) != 0) {
    NoteWriteProblem(WriteProblem::kReadOnly);
    return OpenStatus::kFailed;
  }
  // The number goes up at each try, even a failed one, so names do not repeat: "a.dat.tmp1", then
  // "a.dat.tmp2".
  const std::string candidate = std::string(target) + ".tmp" + std::to_string(++temporaryCount_);
  const OpenStatus status = Create(candidate, file);
  if (status == OpenStatus::kOpened) temporaryPath = candidate;
  return status;
}

bool MemoryFileSystem::Replace(std::string_view from, std::string_view to) {
  const auto lock = Lock();
  Node* source = Get(from);
  const Node* target = Get(to);
  if (source == nullptr || (target != nullptr && (target->readOnly || target->directory))) {
    NoteWriteProblem(target == nullptr  ? WriteProblem::kUnknown
                     : target->readOnly ? WriteProblem::kReadOnly
                                        : WriteProblem::kNotAFile);
    return false;
  }
  // A target held open refuses without noting a write problem; a caller can ask InUse to tell this
  // case apart.
  if (heldOpen.contains(Canonical(to))) return false;
  durability.push_back("replace " + Canonical(from) + " " + Canonical(to));
  // The node is taken out before its entry is erased, as `source` points into that entry. Storing
  // it last also keeps the file when both names are the same.
  Node moved = std::move(*source);
  nodes_.erase(Canonical(from));
  nodes_[Canonical(to)] = std::move(moved);
  return true;
}

bool MemoryFileSystem::MoveToUnusedName(std::string_view from, std::string_view to) {
  const auto lock = Lock();
  Node* source = Get(from);
  // Any node at `to` refuses the move, folders included, so nothing is overwritten. Unlike
  // Replace, this does not ask whether a file is held open.
  if (source == nullptr || Get(to) != nullptr) return false;
  durability.push_back("move " + Canonical(from) + " " + Canonical(to));
  Node moved = std::move(*source);
  nodes_.erase(Canonical(from));
  nodes_[Canonical(to)] = std::move(moved);
  return true;
}

bool MemoryFileSystem::InUse(std::string_view path) {
  const auto lock = Lock();
  // Only names a test put in `heldOpen` count, not files opened through this class. They must be
  // in canonical form to be found, as must those in `failOpen` and `unlistable`.
  return heldOpen.contains(Canonical(path));
}

bool MemoryFileSystem::Delete(std::string_view path) {
  const auto lock = Lock();
  // Counts attempts, including those refused below.
  ++deletes;
  const Node* node = Get(path);
  if (deletesFail || node == nullptr || node->directory || node->readOnly || heldOpen.contains(Canonical(path))) {
    return false;
  }
  nodes_.erase(Canonical(path));
  return true;
}

std::string MemoryFileSystem::NameKey(std::string_view path) {
  // Only the key ignores case; the map still compares exactly, so Get("A") does not find "a".
  return namesWithoutCase ? ToLower(path) : std::string(path);
}

void MemoryFileSystem::FlushFolder(std::string_view folder) {
  const auto lock = Lock();
  // Only logs the call. A test can check the order of a save from the list: "flush a/s.tmp1",
  // "replace a/s.tmp1 a/s", "flush folder a".
  durability.push_back("flush folder " + Canonical(folder));
}

}  // namespace morvex::testing
