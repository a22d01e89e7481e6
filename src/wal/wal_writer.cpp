/*
 * Builds WAL files in memory and then puts them on disk. PrepareWal settles the path and the names
 * and has BuildWal fill the bytes; StageWal can write those to a temporary file ahead of time;
 * StoreWal prints the progress lines and either commits the staged file or writes the bytes
 * itself. A WalTexture carries the result between these steps. Empty bytes in it mean that the
 * build failed, which StoreWal, not PrepareWal, reports as kNotWritten.
 */
#include "wal/wal_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <optional>

#include "bytes/little_endian.h"
#include "files/name_suffix.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "wal/mip_levels.h"
#include "image/pixel_image.h"
#include "wal/texture_names.h"

namespace morvex {
namespace {

constexpr std::string_view kWalExtension = ".wal";

// The header is written field after field; these tie that order to the layout.
static_assert(wal_layout::kWidthOffset == wal_layout::kNameOffset + kTextureNameSize);
static_assert(wal_layout::kHeightOffset == wal_layout::kWidthOffset + 4);
static_assert(wal_layout::kMipOffsetsOffset == wal_layout::kHeightOffset + 4);
static_assert(wal_layout::kNextFrameOffset == wal_layout::kMipOffsetsOffset + 4 * wal_layout::kMipLevels);
static_assert(wal_layout::kFlagsOffset == wal_layout::kNextFrameOffset + kTextureNameSize);
static_assert(wal_layout::kContentsOffset == wal_layout::kFlagsOffset + 4);
static_assert(wal_layout::kValueOffset == wal_layout::kContentsOffset + 4);
static_assert(wal_layout::kHeaderSize == wal_layout::kValueOffset + 4);

// Offsets count from the start of the file, so they serve both as the header's words and as
// positions in the byte buffer.
struct MipLayout {
  std::array<std::size_t, wal_layout::kMipLevels> offsets{};
  std::size_t fileSize = 0;
};

// Level L is (width div 2^L) x (height div 2^L) bytes, each level after the one before.
MipLayout LayOut(std::size_t width, std::size_t height) {
  MipLayout layout;
  std::size_t offset = wal_layout::kHeaderSize;
  // For 64 x 32 the levels take 2048, 512, 128 and 32 bytes: they start at 100, 2148, 2660 and
  // 2788, and the file ends at 2820.
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    layout.offsets[level] = offset;
    offset += (width >> level) * (height >> level);
  }
  layout.fileSize = offset;
  return layout;
}

// Writes exactly 32 bytes whatever the name's length, so the fields after it keep their offsets: a
// shorter name is filled up with zeros, a longer one cut.
void WriteName(ByteWriter& writer, std::string_view name) {
  std::array<std::uint8_t, kTextureNameSize> field{};
  std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
  writer.WriteBytes(field);
}

// The result is a view into `name`, so the string behind it must outlive it. A name that begins
// with a zero byte becomes empty, which callers take as no next frame.
std::string_view Unpadded(std::string_view name) { return name.substr(0, name.find('\0')); }

// Appends ".wal" unless the path ends in it already, in any letter case.
void AppendWalExtension(std::string& path) {
  if (!EndsWithCaseBlind(path, kWalExtension)) path.append(kWalExtension);
}

}  // namespace

bool BuildWal(const PixelImage& image, std::string_view textureName, std::string_view nextFrameName,
              const Palette& palette, std::int32_t alphaThreshold, std::vector<std::uint8_t>& bytes,
              const SurfaceHeader& surface, Downscale scale) {
  bytes.clear();
  // Negative sides are refused before the casts below could turn them into huge sizes. A scale
  // must be a power of two; has_single_bit is also false for 0, so the divisions below never
  // divide by zero.
  if (image.width < 0 || image.height < 0 || !std::has_single_bit(scale.across) || !std::has_single_bit(scale.down)) {
    return false;
  }
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return false;
  }
  // The division rounds down: a picture 100 wide with scale.across 8 gives a texture 12 wide.
  const std::size_t width = static_cast<std::size_t>(image.width) / scale.across;
  const std::size_t height = static_cast<std::size_t>(image.height) / scale.down;
  const MipLayout layout = LayOut(width, height);
  // No offset exceeds the file size, so this one test makes the 32-bit casts of all the offsets
  // lossless.
  if (layout.fileSize > UINT32_MAX) return false;

  bytes.reserve(layout.fileSize);
  ByteWriter writer(bytes);
  WriteName(writer, textureName);
  writer.WriteU32(static_cast<std::uint32_t>(width));
  writer.WriteU32(static_cast<std::uint32_t>(height));
  for (std::size_t offset : layout.offsets) writer.WriteU32(static_cast<std::uint32_t>(offset));
  WriteName(writer, nextFrameName);
  writer.WriteU32(surface.flags);
  writer.WriteU32(surface.contents);
  writer.WriteU32(static_cast<std::uint32_t>(surface.value));
  // The buffer must have its full size before data() is taken below: growing it later could move
  // it and leave the level pointers dangling.
  bytes.resize(layout.fileSize);

  // Clamping comes before the cast, since a negative threshold would become a huge unsigned one:
  // -5 gives 0, and 300 gives 256.
  const std::uint32_t threshold = static_cast<std::uint32_t>(std::clamp(alphaThreshold, 0, 256));
  std::uint8_t* data = bytes.data();
  std::array<std::uint8_t*, wal_layout::kMipLevels> levels{};
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) levels[level] = data + layout.offsets[level];
  ConvertMipLevels(image, palette, threshold, levels, scale);
  return true;
}

void SetSurfaceHeader(std::vector<std::uint8_t>& bytes, const SurfaceHeader& surface) {
  if (bytes.size() < wal_layout::kHeaderSize) return;
  // ByteWriter appends to its vector, so the three words are encoded in a scratch buffer and then
  // copied over bytes 88 to 99, leaving the file's length as it was.
  std::vector<std::uint8_t> words;
  ByteWriter writer(words);
  writer.WriteU32(surface.flags);
  writer.WriteU32(surface.contents);
  writer.WriteU32(static_cast<std::uint32_t>(surface.value));
  std::copy(words.begin(), words.end(), bytes.begin() + static_cast<std::ptrdiff_t>(wal_layout::kFlagsOffset));
}

WalResult PrepareWal(FileSystem& files, const PixelImage& image, std::string path, const Palette& palette,
                     std::int32_t alphaThreshold, WalTexture& texture, const SurfaceValues& given, Downscale scale) {
  texture = WalTexture();
  if (path.empty()) return WalResult::kNotWritten;
  AppendWalExtension(path);
  std::string textureName, nextFrameName;
  // On this return `texture` is still in its reset state, with no path, so passing it to StoreWal
  // would print and write nothing.
  if (!MakeTextureNames(files, path, textureName, nextFrameName)) return WalResult::kNameTooLong;
  // A given name replaces the one found beside the texture. An empty given name differs from an
  // absent one: it becomes 32 zero bytes and so ends the animation even where a next frame's file
  // exists.
  if (given.animation) {
    nextFrameName = *given.animation;
    nextFrameName.resize(kTextureNameSize, '\0');
  }
  const SurfaceHeader surface{given.flags.value_or(0), given.contents.value_or(0), given.value.value_or(0)};
  // A failed build still ends in kReady with the path and names filled in, so that StoreWal can
  // print the texture's lines before it returns kNotWritten.
  if (!BuildWal(image, textureName, nextFrameName, palette, alphaThreshold, texture.bytes, surface, scale)) {
    texture.bytes.clear();
  }
  texture.name = Unpadded(textureName);
  texture.nextFrameName = Unpadded(nextFrameName);
  texture.path = std::move(path);
  texture.given = given;
  return WalResult::kReady;
}

bool StageWal(FileSystem& files, const WalTexture& texture, StagedFile& staged, std::string& leftBehind) {
  leftBehind.clear();
  // The tests run from left to right, so Stage is reached only with a path, finished bytes and a
  // free handle; otherwise `leftBehind` stays empty.
  return !texture.path.empty() && !texture.bytes.empty() && files.HandleAvailable() &&
         staged.Stage(files, texture.path, texture.bytes, Durability::kMadeAgain, leftBehind);
}

WalResult StoreWal(Console& console, FileSystem& files, const WalTexture& texture, StagedFile& staged, Target target,
                   Durability durability) {
  if (texture.path.empty() || !files.HandleAvailable()) return WalResult::kNotWritten;
  std::string line = "Writing ";
  line.append(PrintableName(texture.path)).append("...");
  console.WriteLine(line);
  if (!texture.nextFrameName.empty()) {
    line = "Next frame: ";
    line.append(PrintableName(texture.nextFrameName));
    console.WriteLine(line);
  }
  // Tested only after the lines are printed, so a texture that could not be built is still
  // announced.
  if (texture.bytes.empty()) return WalResult::kNotWritten;
  // Assigning an empty StagedFile makes the choice below fall to WriteFileAtomically, which is
  // given `durability`; Commit is not.
  if (durability == Durability::kOnlyCopy) staged = StagedFile();
  std::string leftBehind;
  const bool written = staged.staged()
                           ? staged.Commit(texture.path, target, leftBehind)
                           : WriteFileAtomically(files, texture.path, texture.bytes, target, durability, leftBehind);
  if (written) return WalResult::kWritten;
  if (!leftBehind.empty()) console.WriteLine(LeftBehindLine(leftBehind));
  return WalResult::kNotWritten;
}

WalResult StoreWal(Console& console, FileSystem& files, const WalTexture& texture) {
  StagedFile none;
  // With nothing staged, this overload always writes the bytes itself; the lookup only tells the
  // write whether it replaces a file.
  return StoreWal(console, files, texture, none, files.Find(texture.path) ? Target::kExisting : Target::kNew,
                  Durability::kMadeAgain);
}

}  // namespace morvex
