#include "run/conversion_loop.h"

#include <bit>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/run_options.h"
#include "files/overwrite_guard.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/ordered_work.h"
#include "color/color_search_grid.h"
#include "color/color_table_build.h"
#include "color/palette.h"
#include "image/image_loader.h"
#include "wal/existing_texture.h"
#include "wal/sidecar_size.h"
#include "wal/surface_sidecar.h"
#include "wal/texture_names.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

constexpr std::int32_t kMinimumSide = 16;

void Report(Console& console, std::string_view entry, std::string_view suffix) {
  std::string line = PrintableName(entry);
  line.append(suffix);
  console.WriteLine(line);
}

bool IsPowerOfTwo(std::int32_t side) { return side > 0 && std::has_single_bit(static_cast<std::uint32_t>(side)); }

// What becomes of an entry, as far as its image and its path decide.
enum class Verdict { kUnreadable, kNoMemory, kTooSmall, kNotPowerOfTwo, kBadSidecar, kNameTooLong, kReady };

struct PreparedEntry {
  Verdict verdict = Verdict::kUnreadable;
  ImageResult load = ImageResult::kLoaded;  // when unreadable, which check refused the image
  std::int32_t pictureWidth = 0;            // once the image is read
  std::int32_t pictureHeight = 0;
  WalTexture texture;   // when ready
  std::string sidecar;  // with a bad sidecar: its path, then what is wrong
  // The lines about a sidecar that is read all the same (unknown keys, say).
  std::vector<std::string> sidecarWarnings;
  // When ready, for a texture whose file does not exist yet or, under -Replace,
  // one that replaces a file: its file written beside it, so that the finishing
  // only renames it; removed if it is not used. A temporary that could not be
  // removed is named.
  StagedFile staged;
  std::string leftBehind;
  MemoryBudget::Claim claim;  // for the texture's bytes until it is finished
};

// The settings the preparation reads, taken before the workers start: the
// overwrite guard changes only the Replace and SKip bits while they run.
struct Preparation {
  bool checkSides;
  std::int32_t alphaThreshold;
  std::uint32_t downScale;  // for every texture whose sidecar gives no size
  // Replacing textures are written ahead only when the run replaces every one
  // from its start: a question or a skip would leave the write unused. New
  // ones are always written ahead: only an earlier entry of the list can have
  // made their file by their turn.
  bool stageReplacements;
};

// The work that depends only on the entry's image and path, safe on a worker.
// - Its reads see no earlier entry's effect: a run writes only textures and
//   temporary files, never an image, a sidecar or a frame's name looked up here.
// - Whether the texture exists, and what it holds, is left to FinishEntry.
PreparedEntry PrepareImage(FileSystem& files, std::string_view entry, const Palette& palette,
                           const Preparation& preparation, MemoryBudget::Claim& claim) {
  PreparedEntry prepared;
  PixelImage image;
  prepared.load = LoadImage(files, image, entry, &claim);
  if (prepared.load != ImageResult::kLoaded) {
    if (prepared.load == ImageResult::kNoMemory) prepared.verdict = Verdict::kNoMemory;
    return prepared;
  }
  // The picture and its texture, once the file's bytes are gone.
  const std::uint64_t pixels = image.pixels.size();
  claim.RaiseTo(pixels * sizeof(std::uint32_t) + pixels * 4 / 3 + wal_layout::kHeaderSize);
  prepared.pictureWidth = image.width;
  prepared.pictureHeight = image.height;
  if (image.width < kMinimumSide || image.height < kMinimumSide) {
    prepared.verdict = Verdict::kTooSmall;
    return prepared;
  }
  if (preparation.checkSides && (!IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height))) {
    prepared.verdict = Verdict::kNotPowerOfTwo;
    return prepared;
  }
  const std::string sidecarPath = SidecarPathFor(entry);
  const SidecarParse sidecar = ReadSurfaceSidecar(files, sidecarPath);
  for (const std::string& warning : sidecar.warnings) {
    prepared.sidecarWarnings.push_back(PrintableName(sidecarPath) + ": " + warning);
  }
  Downscale scale{preparation.downScale, preparation.downScale};
  std::string sizeProblem;
  if (sidecar.result != SidecarResult::kRead) {
    prepared.verdict = Verdict::kBadSidecar;
    prepared.sidecar = PrintableName(sidecarPath) + ": " + sidecar.problem;
  } else if (!SidecarDownscale(sidecar.values, image.width, image.height, scale, sizeProblem)) {
    prepared.verdict = Verdict::kBadSidecar;
    prepared.sidecar = PrintableName(sidecarPath) + ": " + sizeProblem;
  } else if (image.width / static_cast<std::int32_t>(scale.across) < kMinimumSide ||
             image.height / static_cast<std::int32_t>(scale.down) < kMinimumSide) {
    prepared.verdict = Verdict::kTooSmall;
  } else if (PrepareWal(files, image, WalPathFor(entry), palette, preparation.alphaThreshold, prepared.texture,
                        sidecar.values, scale) == WalResult::kNameTooLong) {
    // Refused before the guard runs, since the guard may ask about the file.
    prepared.verdict = Verdict::kNameTooLong;
  } else {
    prepared.verdict = Verdict::kReady;
    const auto target = files.Find(prepared.texture.path);
    if (!target || (preparation.stageReplacements && IsPresentFile(*target))) {
      static_cast<void>(StageWal(files, prepared.texture, prepared.staged, prepared.leftBehind));
    }
  }
  return prepared;
}

// The same, with memory the system refuses on the way (for the picture, its
// levels, its file) told apart from a file that cannot be read.
PreparedEntry PrepareEntry(FileSystem& files, std::string_view entry, const Palette& palette,
                           const Preparation& preparation, MemoryBudget::Claim& claim) {
  try {
    return PrepareImage(files, entry, palette, preparation, claim);
  } catch (const std::bad_alloc&) {
    PreparedEntry refused;
    refused.verdict = Verdict::kNoMemory;
    return refused;
  }
}

// The suffix of the line that reports an entry refused before the guard.
const char* RefusalOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::kUnreadable: return ": unable to read!";
    case Verdict::kNoMemory: return ": not enough memory!";
    case Verdict::kTooSmall: return ": image too small!";
    case Verdict::kNotPowerOfTwo: return ": image dimensions not a power of two!";
    case Verdict::kNameTooLong: return ": texture name too long!";
    case Verdict::kBadSidecar:
    case Verdict::kReady: break;
  }
  return "";
}

void Describe(EntryOutcome& outcome, EntryOutcome::Texture texture, std::string_view name, std::string_view next) {
  outcome.texture = texture;
  outcome.textureName = name;
  outcome.nextFrame = next;
}

// Everything the user sees or the file system keeps, on the calling thread in
// list order: the lines, the overwrite guard with its questions, the write.
EntryOutcome FinishEntry(Console& console, FileSystem& files, std::string_view entry, PreparedEntry& prepared,
                         RunOptions& options) {
  EntryOutcome outcome;
  outcome.pictureWidth = prepared.pictureWidth;
  outcome.pictureHeight = prepared.pictureHeight;
  for (const std::string& line : prepared.sidecarWarnings) console.WriteLine(line);
  if (prepared.verdict == Verdict::kBadSidecar) {
    // The line names the sidecar; a texture already there stays as it is.
    outcome.texturePath = WalPathFor(entry);
    outcome.reason = prepared.sidecar;
    console.WriteLine(prepared.sidecar);
    return outcome;
  }
  if (prepared.verdict != Verdict::kReady) {
    outcome.reason = RefusalOf(prepared.verdict);
    outcome.outOfMemory = prepared.verdict == Verdict::kNoMemory;
    outcome.detail = RefusalText(prepared.load);
    Report(console, entry, outcome.reason);
    return outcome;
  }
  outcome.texturePath = prepared.texture.path;
  // Here, not on a worker: an earlier entry of the list may have written this
  // very file. One look serves the guard, the values kept and the write; a
  // file written ahead that is not used is removed with `prepared`.
  const std::optional<DirectoryEntry> target = files.Find(prepared.texture.path);
  ExistingTexture existing = ReadExistingTexture(files, prepared.texture.path, target);
  const bool keptValues = KeepReplacedHeader(prepared.texture, existing);
  // -Update compares the finished texture, kept values and all, with the file.
  OverwriteChoices choices = OverwriteChoicesOf(options.switches);
  const bool updating = choices.update && !choices.replace && !choices.skip;
  const bool unchanged =
      updating && existing.state == ExistingTexture::State::kWhole && HoldsExactly(existing, prepared.texture.bytes);
  existing.file.reset();
  const bool write = ConfirmOverwrite(console, files, prepared.texture.path, target, choices,
                                      KnownContent{existing.state == ExistingTexture::State::kDamaged, unchanged});
  KeepOverwriteAnswers(choices, options.switches);
  if (!write) {
    outcome.upToDate = unchanged;
    if (unchanged) {
      Describe(outcome, EntryOutcome::Texture::kMade, prepared.texture.name, prepared.texture.nextFrameName);
    } else if (existing.state == ExistingTexture::State::kWhole) {
      Describe(outcome, EntryOutcome::Texture::kKept, prepared.texture.name, existing.header->nextFrame);
    }
    return outcome;
  }
  if (!prepared.leftBehind.empty()) console.WriteLine(LeftBehindLine(prepared.leftBehind));
  // Values or a chain kept from the replaced file exist nowhere else: that
  // texture is flushed before it takes the old one's place. Every other one is
  // made again by a later run, which finds it damaged if a power cut took it.
  if (StoreWal(console, files, prepared.texture, prepared.staged, target ? Target::kExisting : Target::kNew,
               keptValues ? Durability::kOnlyCopy : Durability::kMadeAgain) == WalResult::kWritten) {
    Describe(outcome, EntryOutcome::Texture::kMade, prepared.texture.name, prepared.texture.nextFrameName);
    return outcome;
  }
  outcome.reason = ": unable to write!";
  if (const std::string inUse = InUseReason(files, prepared.texture.path); !inUse.empty()) {
    outcome.reason.append(" ").append(inUse);
  }
  Report(console, entry, outcome.reason);
  return outcome;
}

// Without a table every level pixel is a search. For the run alone, on a copy of
// the 256 colours, a long list gets the exact 24-bit table (built by all the
// threads), whose reads give the same indices as the search, and a short one
// the grid that narrows each search. Either is made before the workers start
// and only read by them.
const Palette& ColorsForRun(const Palette& palette, std::size_t entries, unsigned threads, Palette& own) {
  if (palette.tableSize() != 0 || !palette.search.cells.empty() || palette.colors.empty()) return palette;
  own.colors = palette.colors;
  // Only a shortcut: without memory for the table the grid serves the run.
  if (entries >= kTablePaysFrom && BuildColorTableIfMemory(own, false, own.table, threads)) return own;
  BuildColorSearchGrid(own.colors, own.search);
  return own;
}

}  // namespace

std::vector<EntryOutcome> ConvertImages(Console& console, FileSystem& files, const SourceList& sources,
                                        const Palette& palette, RunOptions& options, unsigned threads,
                                        std::uint64_t imageMemory, ThreadStarter& starter) {
  Palette own;
  const Palette& colors = ColorsForRun(palette, sources.size(), threads, own);
  const Preparation preparation{(options.switches & SwitchNoCheck) == 0, options.alphaThreshold, options.downScale,
                                (options.switches & SwitchReplace) != 0 && (options.switches & SwitchSkip) == 0};
  std::vector<EntryOutcome> outcomes(sources.size());
  MemoryBudget budget(imageMemory);
  const auto prepare = [&](std::size_t i) {
    MemoryBudget::Claim claim(budget, i);
    PreparedEntry prepared = PrepareEntry(files, sources[i], colors, preparation, claim);
    // The picture is gone; what waits for its turn is the texture.
    claim.ShrinkTo(prepared.texture.bytes.capacity());
    prepared.claim = std::move(claim);
    return prepared;
  };
  OrderedWork(threads, starter, &budget)
      .Run(
          sources.size(),
          [&](std::size_t i) {
            const MemoryBudget::Preparing preparing(budget);
            return prepare(i);
          },
          [&](std::size_t i, PreparedEntry&& prepared) {
            // An image refused memory while others held theirs is tried again
            // once they are done, alone: only one that does not fit by itself
            // is reported, the same in every run whatever the threads did.
            if (prepared.verdict == Verdict::kNoMemory) {
              prepared = PreparedEntry();
              const MemoryBudget::Alone alone(budget);
              prepared = prepare(i);
            }
            outcomes[i] = FinishEntry(console, files, sources[i], prepared, options);
          });
  return outcomes;
}

}  // namespace morvex
