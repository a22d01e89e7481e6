// What the replace step and the flushes cost: the ways to put a file over an
// existing one, side by side; 400 textures written through temporary files
// with each folder flushed once at the end, next to the same writes without
// that flush; and the same with every file flushed, as a texture that keeps
// values only its old file held is.
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "child_run.h"
#include "measure.h"
#include "platform/native_file_system.h"
#include "sections.h"

namespace morvex::bench {
namespace {

// The last column of DurableSection's rows divides by this count, to spread one folder flush over
// the textures it serves.
constexpr int kTextures = 400;
// A 256 x 256 texture: the header and four mip levels.
constexpr std::size_t kTextureBytes = 100 + 65536 + 16384 + 4096 + 1024;

// The system's file system with every flush left out: the writes as they were
// before they were made durable, for reference.
class UnflushedFileSystem final : public FileSystem {
 public:
  std::vector<DirectoryEntry> List(std::string_view pattern) override { return files_.List(pattern); }
  std::optional<DirectoryEntry> Find(std::string_view path) override { return files_.Find(path); }
  std::optional<FolderId> Identify(std::string_view folder) override { return files_.Identify(folder); }
  bool HandleAvailable() override { return files_.HandleAvailable(); }
  OpenStatus OpenRead(std::string_view path, std::unique_ptr<File>& file) override {
    return files_.OpenRead(path, file);
  }
  // Only files from CreateTemporary are wrapped; those from Create and OpenRead are handed on as
  // they are and keep their real Flush.
  OpenStatus Create(std::string_view path, std::unique_ptr<File>& file) override { return files_.Create(path, file); }
  OpenStatus CreateTemporary(std::string_view target, std::string& temporaryPath,
                             std::unique_ptr<File>& file) override {
    std::unique_ptr<File> inner;
    const OpenStatus status = files_.CreateTemporary(target, temporaryPath, inner);
    // On any other status the caller's `file` stays untouched, and the status is passed on as the
    // inner system gave it.
    if (status == OpenStatus::kOpened) file = std::make_unique<UnflushedFile>(std::move(inner));
    return status;
  }
  bool Replace(std::string_view from, std::string_view to) override { return files_.Replace(from, to); }
  bool MoveToUnusedName(std::string_view from, std::string_view to) override {
    return files_.MoveToUnusedName(from, to);
  }
  bool Delete(std::string_view path) override { return files_.Delete(path); }
  // Does nothing, where the other calls of this class are passed on to `files_`; this and
  // UnflushedFile::Flush are the whole difference from the system's own behaviour.
  void FlushFolder(std::string_view) override {}
  void FinishBackgroundWork() override { files_.FinishBackgroundWork(); }
  std::string CurrentDirectory() override { return files_.CurrentDirectory(); }

 private:
  class UnflushedFile final : public File {
   public:
    explicit UnflushedFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
    std::int64_t Length() override { return inner_->Length(); }
    std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
      return inner_->ReadAt(offset, out);
    }
    bool Write(std::span<const std::uint8_t> data) override { return inner_->Write(data); }
    // Reports success without flushing, so that a caller which checks the result carries on as
    // after a real flush.
    bool Flush() override { return true; }
    bool Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<File> inner_;
  };

  NativeFileSystem files_;
};

// The textures of one run: each written in place of its name, then the folders flushed.
void WriteTextures(FileSystem& files, const std::string& folder, const std::vector<std::uint8_t>& bytes,
                   Durability durability = Durability::kMadeAgain) {
  for (int i = 0; i < kTextures; ++i) {
    const std::string path = folder + "tex" + std::to_string(i) + ".wal";
    std::string leftBehind;
    // The lookup that chooses between kExisting and kNew is made for each texture inside the timed
    // work, on both sides of a comparison, so it cancels out of the difference.
    WriteFileAtomically(files, path, bytes, files.Find(path) ? Target::kExisting : Target::kNew, durability,
                        leftBehind);
  }
  // Called once after the loop, not per texture: the flush is paid once for all 400 writes.
  files.FlushChangedFolders();
}

// `reference` and `work` in turns, `setUp` untimed before each of them.
template <typename SetUp, typename Reference, typename Work>
Pair InTurns(int runs, SetUp setUp, Reference reference, Work work) {
  // MedianPair runs its setup only before the measured side; here the reference gets it too, which
  // work that uses up its starting state needs. The reference goes first in each round.
  std::vector<double> references, measured;
  for (int i = 0; i < runs; ++i) {
    setUp();
    // A median of one run is just that run's time; the setup stays outside the call and so outside
    // the clock.
    references.push_back(Median(1, reference));
    setUp();
    measured.push_back(Median(1, work));
  }
  return {MedianOf(references), MedianOf(measured)};
}

// The folder is made again at once, so callers can write into it straight away; its parent must
// exist.
void RemoveAll(const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
}

// The ways to put a file over an existing one, with plain system calls, for
// the replace step's own cost: each writes a temporary beside the target and
// then puts it in place.
enum class Placing { kNewName, kRenameOver, kExchangeThenRemove, kExchangeRemoveAfter, kExchangeReuseOld };

// The label of the deferred removals in ReplaceStepTable spells this number out, so the two must
// change together.
constexpr int kSteps = 400;

// MakeOldFiles and PlaceFiles both take their names from here, so step i finds the old file that
// the setup wrote for it.
std::string StepPath(const std::string& folder, int i) { return folder + "t" + std::to_string(i) + ".wal"; }

// The old textures, written back to the disk as a run's textures long since are.
void MakeOldFiles(const std::string& folder, const std::vector<std::uint8_t>& bytes) {
  RemoveAll(folder);
  for (int i = 0; i < kSteps; ++i) WriteBytes(StepPath(folder, i), bytes);
  // syncfs accepts any descriptor on the file system, so the folder's own will do. Without it the
  // old files' data could still be waiting in memory, and its write-back could fall into the timed
  // steps.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

// With `create` the name must be unused, as O_EXCL fails on an existing file. Without it the file
// must exist and is overwritten in place: there is no O_TRUNC, so the old length stays, which is
// right only because old and new contents have the same size.
bool WriteTemporary(const std::string& path, const std::vector<std::uint8_t>& bytes, bool create) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0), 0666);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The close comes first in the condition, so the descriptor is released even when the write came
  // up short.
  return ::close(fd) == 0 && written;
}

// The seconds the placing of 400 files takes on this thread, and the removals
// left for later, timed apart in `after`.
double PlaceFiles(Placing placing, const std::string& folder, const std::vector<std::uint8_t>& bytes, double& after) {
  after = 0;
  std::vector<std::string> removeLater;
  const auto start = Clock::now();
  std::string reusable;
  for (int i = 0; i < kSteps; ++i) {
    const std::string target = StepPath(folder, i);
    std::string temporary = target + ".tmp000001";
    // The first step of kExchangeReuseOld has nothing to reuse and creates t0.wal.tmp000001. After
    // the exchange that name holds the old t0.wal; step 1 overwrites it and swaps it with t1.wal,
    // and so on. The 400 steps thus create one file and rewrite it or its successors 399 times.
    if (placing == Placing::kExchangeReuseOld && !reusable.empty()) {
      temporary = reusable;
      if (!WriteTemporary(temporary, bytes, false)) std::printf("the rewrite failed\n");
    } else if (!WriteTemporary(temporary, bytes, true)) {
      std::printf("the write failed\n");
    }
    bool placed = true;
    switch (placing) {
      // Both cases make the same call; what differs is the folder, which ReplaceStepTable leaves
      // empty for kNewName and fills with old files for the others.
      case Placing::kNewName:
      case Placing::kRenameOver: placed = ::rename(temporary.c_str(), target.c_str()) == 0; break;
      case Placing::kExchangeThenRemove:
        // RENAME_EXCHANGE swaps the two names in one step and needs both to exist. Afterwards the
        // temporary name holds the old file, so the unlink removes that one; it runs only if the
        // swap succeeded.
        placed = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0 &&
                 ::unlink(temporary.c_str()) == 0;
        break;
      case Placing::kExchangeRemoveAfter:
        placed = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
        // The name now stands for the old file; its removal is timed in `after`, not in the
        // returned seconds.
        removeLater.push_back(temporary);
        break;
      case Placing::kExchangeReuseOld:
        placed = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
        reusable = temporary;
        break;
    }
    // A failed step is printed and the round goes on, so its time still enters the medians.
    if (!placed) std::printf("placing failed\n");
  }
  // Read before the removals below, so that the returned time covers the temporaries' writes and
  // the placing only.
  const double seconds = SecondsSince(start);
  const auto removal = Clock::now();
  for (const std::string& path : removeLater) ::unlink(path.c_str());
  // One file is left over from the reuse chain, whatever the number of steps: the old file of the
  // last target.
  if (!reusable.empty()) ::unlink(reusable.c_str());
  after = SecondsSince(removal);
  return seconds;
}

// Each way in turns with the others, on one processor, over fresh old files.
void ReplaceStepTable(const std::string& root, const std::vector<std::uint8_t>& bytes) {
  const std::string folder = root + "steps/";
  std::filesystem::create_directory(folder);
  const std::vector<int> allowed = AllowedProcessors();
  cpu_set_t previous;
  // The present mask is read before it is changed, so that it can be put back after the rounds.
  // With no processor listed or no mask read, the thread is left as it was.
  const bool pinned = !allowed.empty() && ::sched_getaffinity(0, sizeof previous, &previous) == 0;
  if (pinned) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<unsigned>(allowed.back()), &one);
    ::sched_setaffinity(0, sizeof one, &one);
  }
  // One sample per round goes into each vector. The first entry of `ways` must stay kNewName, as
  // its median is the reference of the ratio column.
  struct Way {
    const char* what;
    Placing placing;
    std::vector<double> times, afters;
  } ways[] = {{"write + rename onto new names", Placing::kNewName, {}, {}},
              {"write + rename over the old files", Placing::kRenameOver, {}, {}},
              {"write + exchange (RENAME_EXCHANGE) + remove the old", Placing::kExchangeThenRemove, {}, {}},
              {"write + exchange; the 400 removals after", Placing::kExchangeRemoveAfter, {}, {}},
              {"rewrite the last old file + exchange", Placing::kExchangeReuseOld, {}, {}}};
  constexpr int kRounds = 5;
  // The rounds are the outer loop, so a slow spell of the machine falls on several ways instead of
  // on all samples of one.
  for (int round = 0; round < kRounds; ++round) {
    for (Way& way : ways) {
      // Prepared again before every sample, since each PlaceFiles leaves its targets replaced; a
      // second kNewName round in the same folder would rename over existing files.
      if (way.placing == Placing::kNewName) {
        RemoveAll(folder);
      } else {
        MakeOldFiles(folder, bytes);
      }
      double after = 0;
      way.times.push_back(PlaceFiles(way.placing, folder, bytes, after));
      way.afters.push_back(after);
    }
  }
  if (pinned) ::sched_setaffinity(0, sizeof previous, &previous);
  PrintHeading("The replace step: " + std::to_string(kSteps) + " files of " + std::to_string(bytes.size() / 1024) +
                   " KiB, one processor",
               {"in turn", "after", "/new names"});
  const double reference = MedianOf(ways[0].times);
  for (const Way& way : ways) {
    // Ways that leave no removals still spend a moment between the two clock readings; anything up
    // to 10 microseconds is shown as an empty cell.
    const double after = MedianOf(way.afters);
    PrintRow("  " + std::string(way.what),
             {Time(MedianOf(way.times)), after > 1e-5 ? Time(after) : "", Ratio(MedianOf(way.times) / reference)});
  }
  PrintNote("medians of " + std::to_string(kRounds) +
            " rounds, the ways alternated; old files written back (syncfs) before each round");
}

}  // namespace

void DurableSection() {
  ScratchFolder scratch;
  const std::string root = scratch.path();
  const std::string folder = root + "out/";
  std::filesystem::create_directory(folder);
  std::vector<std::uint8_t> bytes(kTextureBytes);
  // The product is shifted first and the cast then keeps the low eight bits, which gives 0, 158,
  // 60 for the first three bytes: varied contents that are the same in every run.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  ReplaceStepTable(root, bytes);

  NativeFileSystem durable;
  UnflushedFileSystem unflushed;
  constexpr int kRuns = 7;
  // 87140 bytes are shown as 85 KiB, as the division drops the remainder.
  const std::string each = std::to_string(kTextures) + " x 256x256 textures (" + std::to_string(kTextureBytes / 1024) +
                           " KiB each), one folder";
  PrintHeading("Writes of " + each, {"folder flush", "without", "ratio", "more/texture"});
  // With 48 ms measured against 40 ms, the row shows 1.20x and (48 - 40) / 400 = 0.02 ms, printed
  // as 20.0 us per texture.
  const auto row = [&](const std::string& what, const Pair& pair) {
    PrintRow(what, {Time(pair.measured), Time(pair.reference), Ratio(pair.measured / pair.reference),
                    Time((pair.measured - pair.reference) / kTextures)});
  };
  // Untimed, so that the files already exist in the first round of the next row. Each run leaves
  // them in place, which is why that row needs no setup.
  WriteTextures(durable, folder, bytes);
  row("over existing files", MedianPair(
                                 kRuns, [] {}, [&] { WriteTextures(unflushed, folder, bytes); },
                                 [&] { WriteTextures(durable, folder, bytes); }));
  // Both sides need an empty folder here, hence InTurns: with MedianPair the reference would write
  // over the files of the run before.
  row("new files", InTurns(
                       kRuns, [&] { RemoveAll(folder); }, [&] { WriteTextures(unflushed, folder, bytes); },
                       [&] { WriteTextures(durable, folder, bytes); }));
  WriteTextures(durable, folder, bytes);
  // Only the measured side passes kOnlyCopy. The reference keeps the default, and its temporaries'
  // Flush does nothing in any case.
  row("over existing files, each file's data flushed too",
      MedianPair(
          kRuns, [] {}, [&] { WriteTextures(unflushed, folder, bytes); },
          [&] { WriteTextures(durable, folder, bytes, Durability::kOnlyCopy); }));
  PrintNote("the reference: the same writes without the folder's flush (and without the files' own in the last row)");
}

}  // namespace morvex::bench
