#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace morvex::testing {

// An in-memory file system with the real one's listing rules, and faults to order:
// no free handle, opens that fail, reads and writes that stop part-way. Safe to
// use from several threads at once; the fault settings are for setting before.
class MemoryFileSystem final : public FileSystem {
 public:
  struct Node {
    bool directory = false;
    bool readOnly = false;
    bool special = false;  // a device, FIFO or socket: the system attribute
    std::vector<std::uint8_t> bytes;
    std::int64_t modified = 0;  // the value of `now` when last written
  };

  // Paths are "/"-separated; "." and empty components are ignored, so "./a//b" is "a/b".
  static std::string Canonical(std::string_view path);

  void AddFile(std::string_view path, std::vector<std::uint8_t> bytes = {});
  void AddFile(std::string_view path, std::string_view text);
  void AddFolder(std::string_view path);
  bool Exists(std::string_view path) const;
  Node* Get(std::string_view path);
  std::vector<std::string> Paths() const;  // every file, sorted
  // Every path looked up or opened for reading so far, canonical.
  std::set<std::string> PathsRead() const;
  // Held by every operation; a caller that holds it too may use a Node safely.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_.value); }

  // Faults.
  bool handlesAvailable = true;
  std::set<std::string> failOpen;    // canonical paths whose open fails (their folder is read-only)
  std::set<std::string> heldOpen;    // canonical paths another program holds: never replaced or deleted
  std::set<std::string> unlistable;  // canonical folders that cannot be read
  std::int64_t writeBudget = -1;     // bytes that writes may still store, then the disk is full; -1 unlimited
  std::int64_t readBudget = -1;      // bytes that reads may still return; -1 unlimited
  bool flushesFail = false;          // File::Flush reports failure
  bool deletesFail = false;          // Delete refuses every file
  int deletes = 0;
  // Every flush of a file or a folder and every file put in place, in order:
  // "flush PATH", "replace FROM TO", "move FROM TO" (MoveToUnusedName) and
  // "flush folder PATH", paths canonical.
  std::vector<std::string> durability;

  std::string currentDirectory = "/work";
  // The modification time that files added or created from now on get.
  std::int64_t now = 0;
  // NameKey in lower case, for a tree that stands for a system that matches
  // names without regard to case (lookups still take the exact case).
  bool namesWithoutCase = false;

  std::vector<DirectoryEntry> List(std::string_view pattern) override;
  std::optional<DirectoryEntry> Find(std::string_view path) override;
  std::optional<FolderId> Identify(std::string_view folder) override;
  bool HandleAvailable() override { return handlesAvailable; }
  OpenStatus OpenRead(std::string_view path, std::unique_ptr<File>& file) override;
  OpenStatus Create(std::string_view path, std::unique_ptr<File>& file) override;
  OpenStatus CreateTemporary(std::string_view target, std::string& temporaryPath, std::unique_ptr<File>& file) override;
  bool Replace(std::string_view from, std::string_view to) override;
  bool MoveToUnusedName(std::string_view from, std::string_view to) override;
  bool InUse(std::string_view path) override;
  bool Delete(std::string_view path) override;
  void FlushFolder(std::string_view folder) override;
  std::string CurrentDirectory() override { return currentDirectory; }
  std::string NameKey(std::string_view path) override;

 private:
  void AddParents(const std::string& canonical);
  unsigned AttributesOf(const std::string& name, const Node& node) const;

  // Copies of the file system (tests reset one by assignment) get a lock of their own.
  struct Mutex {
    Mutex() = default;
    Mutex(const Mutex&) {}
    Mutex& operator=(const Mutex&) { return *this; }
    mutable std::recursive_mutex value;
  };

  Mutex mutex_;
  std::map<std::string, Node> nodes_;
  std::set<std::string> read_;
  int temporaryCount_ = 0;
};

}  // namespace morvex::testing
