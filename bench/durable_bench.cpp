// What durable writes cost: 400 textures written through temporary files with
// the flushes (the data of each file that replaces another, then each folder
// once), next to the same writes without any flush, and next to a whole run of
// the program over 400 images whose textures all exist.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "measure.h"
#include "platform/native_file_system.h"
#include "sections.h"
#include "color/sample_palettes.h"

namespace morvex::bench {
namespace {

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
  OpenStatus Create(std::string_view path, std::unique_ptr<File>& file) override { return files_.Create(path, file); }
  OpenStatus CreateTemporary(std::string_view target, std::string& temporaryPath,
                             std::unique_ptr<File>& file) override {
    std::unique_ptr<File> inner;
    const OpenStatus status = files_.CreateTemporary(target, temporaryPath, inner);
    if (status == OpenStatus::kOpened) file = std::make_unique<UnflushedFile>(std::move(inner));
    return status;
  }
  bool Replace(std::string_view from, std::string_view to) override { return files_.Replace(from, to); }
  bool Delete(std::string_view path) override { return files_.Delete(path); }
  void FlushFolder(std::string_view) override {}
  std::string CurrentDirectory() override { return files_.CurrentDirectory(); }
  std::optional<std::int64_t> ModificationTime(std::string_view path) override { return files_.ModificationTime(path); }

 private:
  class UnflushedFile final : public File {
   public:
    explicit UnflushedFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
    std::int64_t Length() override { return inner_->Length(); }
    std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
      return inner_->ReadAt(offset, out);
    }
    bool Write(std::span<const std::uint8_t> data) override { return inner_->Write(data); }
    bool Flush() override { return true; }
    bool Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<File> inner_;
  };

  NativeFileSystem files_;
};

// The textures of one run: each written in place of its name, then the folders flushed.
void WriteTextures(FileSystem& files, const std::string& folder, const std::vector<std::uint8_t>& bytes) {
  for (int i = 0; i < kTextures; ++i) WriteFileAtomically(files, folder + "tex" + std::to_string(i) + ".wal", bytes);
  files.FlushChangedFolders();
}

void RemoveAll(const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
}

// `reference` and `work` in turns, `setUp` untimed before each of them.
template <typename SetUp, typename Reference, typename Work>
Pair InTurns(int runs, SetUp setUp, Reference reference, Work work) {
  std::vector<double> references, measured;
  for (int i = 0; i < runs; ++i) {
    setUp();
    references.push_back(Median(1, reference));
    setUp();
    measured.push_back(Median(1, work));
  }
  return {MedianOf(references), MedianOf(measured)};
}

// A whole run of the program over `folder` with `threads` ("" for the default),
// replacing every texture; its output thrown away.
double ProgramRun(const std::string& root, const std::string& folder, const std::string& threads) {
  const std::string command = "MORVEX_THREADS=" + threads + " '" + MORVEX_BINARY + "' -PALette '" + root +
                              "game.act' -Folder '" + folder + "' -Replace >/dev/null 2>&1 </dev/null";
  return Median(3, [&] {
    if (std::system(command.c_str()) != 0) std::printf("the program failed\n");
  });
}

}  // namespace

void DurableSection() {
  ScratchFolder scratch;
  const std::string root = scratch.path();
  const std::string folder = root + "out/";
  std::filesystem::create_directory(folder);
  std::vector<std::uint8_t> bytes(kTextureBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);

  NativeFileSystem durable;
  UnflushedFileSystem unflushed;
  constexpr int kRuns = 7;
  const std::string each = std::to_string(kTextures) + " x 256x256 textures (" + std::to_string(kTextureBytes / 1024) +
                           " KiB each), one folder";
  PrintHeading("Durable writes: " + each, {"flushed", "no flush", "ratio", "more/texture"});
  WriteTextures(durable, folder, bytes);
  const Pair replacing = MedianPair(
      kRuns, [] {}, [&] { WriteTextures(unflushed, folder, bytes); }, [&] { WriteTextures(durable, folder, bytes); });
  PrintRow("over existing files (data flushed, folder once)",
           {Time(replacing.measured), Time(replacing.reference), Ratio(replacing.measured / replacing.reference),
            Time((replacing.measured - replacing.reference) / kTextures)});
  const Pair fresh = InTurns(
      kRuns, [&] { RemoveAll(folder); }, [&] { WriteTextures(unflushed, folder, bytes); },
      [&] { WriteTextures(durable, folder, bytes); });
  PrintRow("new files (folder flushed once)",
           {Time(fresh.measured), Time(fresh.reference), Ratio(fresh.measured / fresh.reference),
            Time((fresh.measured - fresh.reference) / kTextures)});

  // The share of a whole run: 400 images whose textures all exist, replaced.
  const std::string images = root + "images/";
  std::filesystem::create_directory(images);
  for (int i = 0; i < kTextures; ++i)
    SaveTexture(images + "tex" + std::to_string(i) + ".png", 256, static_cast<std::uint32_t>(i));
  std::vector<std::uint8_t> act;
  for (const std::uint32_t c : samples::GameLikePalette()) {
    for (const int shift : {16, 8, 0}) act.push_back(static_cast<std::uint8_t>(c >> shift));
  }
  WriteBytes(root + "game.act", act);
  ProgramRun(root, images, "");  // writes the textures that the timed runs replace
  const double flushes = replacing.measured - replacing.reference;
  for (const char* threads : {"", "1"}) {
    const double run = ProgramRun(root, images, threads);
    PrintRow(std::string("run over 400 PNGs, -Replace, ") + (threads[0] == 0 ? "all threads" : "1 thread"),
             {Time(run)});
    PrintRow("  of which the flushes (first row's difference)", {Time(flushes), "", Percent(flushes / run)});
  }
}

}  // namespace morvex::bench
