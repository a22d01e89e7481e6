#pragma once

#include <atomic>
#if defined(_WIN32)
#include <mutex>
#include <set>
#include <string>
#else
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#endif

#include "platform/file_system.h"

namespace morvex {

// The system's own file system, one source per system. Open files are drawn
// from a pool of 255 handles. Safe for use by several threads at once; the
// temporary file of an interrupted write is removed as the process ends, and
// those of a process that was killed by the next one that makes a temporary
// file in their folder.
class NativeFileSystem final : public FileSystem {
 public:
  static constexpr int kHandlePoolSize = 255;

  NativeFileSystem();
#if !defined(_WIN32)
  ~NativeFileSystem() override;
  NativeFileSystem(const NativeFileSystem&) = delete;
  NativeFileSystem& operator=(const NativeFileSystem&) = delete;
#endif

  std::vector<DirectoryEntry> List(std::string_view pattern) override;
  std::optional<DirectoryEntry> Find(std::string_view path) override;
  std::optional<FolderId> Identify(std::string_view folder) override;
  bool HandleAvailable() override;
  OpenStatus OpenRead(std::string_view path, std::unique_ptr<File>& file) override;
  OpenStatus Create(std::string_view path, std::unique_ptr<File>& file) override;
  OpenStatus CreateTemporary(std::string_view target, std::string& temporaryPath, std::unique_ptr<File>& file) override;
  bool Replace(std::string_view from, std::string_view to) override;
  bool MoveToUnusedName(std::string_view from, std::string_view to) override;
  bool Delete(std::string_view path) override;
  void FlushFolder(std::string_view folder) override;
  std::string CurrentDirectory() override;
#if defined(_WIN32)
  std::string NameKey(std::string_view path) override;
  std::string ResolvedPath(std::string_view path) override;
  bool InUse(std::string_view path) override;
#else
  void FinishBackgroundWork() override;
#endif

 private:
  std::atomic<int> openFiles_{0};
#if !defined(_WIN32)
  // The longest name each folder takes, looked up once a folder, when the
  // temporary files that killed runs left there are removed: every texture of
  // a folder has its temporary file made beside it, on any thread.
  std::size_t PrepareFolder(std::string_view folder);
  std::mutex nameLimitsLock_;
  std::map<std::string, std::size_t, std::less<>> nameLimits_;

  // A replaced file is swapped with its replacement in one step and then
  // removed by a thread of its own, off the main thread's ordered path: freeing
  // its blocks costs more than the swap. Started at the first removal.
  static constexpr std::size_t kMostWaitingRemovals = 128;
  void RemoveLater(std::string path);
  void RemoveQueued();
  std::mutex removalsLock_;
  std::condition_variable removalsChanged_;
  std::deque<std::string> removals_;
  bool removing_ = false;  // a removal is under way
  bool ending_ = false;
  std::thread remover_;
#else
  // The folders whose temporary files left by killed runs are removed already.
  std::mutex sweptLock_;
  std::set<std::string> swept_;
#endif
};

}  // namespace morvex
