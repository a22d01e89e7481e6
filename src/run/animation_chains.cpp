#include "run/animation_chains.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"
#include "wal/existing_texture.h"

namespace morvex {
namespace {

constexpr std::string_view kWalExtension = ".wal";

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The file of the texture named `name`, as the game would find it beside the
// texture at `path` named `from`: below the folder that the path's name is
// relative to, or, where the path does not spell its name (a name taken from
// the current folder), in the texture's own folder when both names share theirs.
std::optional<std::string> PathOfName(std::string_view path, std::string_view from, std::string_view name) {
  std::string_view stem = path.substr(0, path.size() - std::min(path.size(), kWalExtension.size()));
  if (stem.ends_with(from) && (stem.size() == from.size() || stem[stem.size() - from.size() - 1] == '/')) {
    return std::string(stem.substr(0, stem.size() - from.size())).append(name).append(kWalExtension);
  }
  if (FolderOf(from) == FolderOf(name)) {
    return std::string(FolderOf(path)).append(name.substr(FolderOf(name).size())).append(kWalExtension);
  }
  return std::nullopt;
}

class Chains {
 public:
  Chains(FileSystem& files, const std::vector<EntryOutcome>& outcomes) : files_(files) {
    for (const EntryOutcome& outcome : outcomes) {
      if (outcome.texture == EntryOutcome::Texture::kUnknown) continue;
      frames_.emplace(files.NameKey(outcome.texturePath), outcome.nextFrame);
    }
  }

  // The warning for the chain from `start`, or nothing when it comes back.
  std::optional<std::string> Problem(const EntryOutcome& start) {
    std::vector<std::string> chain = {start.textureName};
    std::vector<std::string> keys = {files_.NameKey(start.texturePath)};
    std::string path = start.texturePath;
    std::string name = start.textureName;
    std::string next = start.nextFrame;
    while (!next.empty()) {
      const std::optional<std::string> nextPath = PathOfName(path, name, next);
      if (!nextPath) return std::nullopt;
      chain.push_back(next);
      const std::string key = files_.NameKey(*nextPath);
      if (key == keys.front()) return std::nullopt;
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) return Line(chain, "animation never returns: ");
      const std::string* frame = NextOf(key, *nextPath);
      if (frame == nullptr) return Line(chain, "next frame " + PrintableName(next) + " has no texture: ");
      keys.push_back(key);
      path = *nextPath;
      name = next;
      next = *frame;
    }
    return std::nullopt;
  }

 private:
  static std::string Line(const std::vector<std::string>& chain, const std::string& what) {
    std::string line = PrintableName(chain.front()) + ": " + what;
    for (std::size_t i = 0; i < chain.size(); ++i) line.append(i == 0 ? "" : " -> ").append(PrintableName(chain[i]));
    return line;
  }

  // The next frame of the texture in that file: the run's, else the whole WAL
  // on disk's; none for a missing or damaged file.
  const std::string* NextOf(const std::string& key, const std::string& path) {
    if (const auto known = frames_.find(key); known != frames_.end()) return &known->second;
    if (const auto read = disk_.find(key); read != disk_.end()) return read->second ? &*read->second : nullptr;
    const ExistingTexture existing = ReadExistingTexture(files_, path, files_.Find(path));
    std::optional<std::string>& next = disk_[key];
    if (existing.state == ExistingTexture::State::kWhole) next = existing.header->nextFrame;
    return next ? &*next : nullptr;
  }

  FileSystem& files_;
  std::map<std::string, std::string> frames_;               // by the file's NameKey
  std::map<std::string, std::optional<std::string>> disk_;  // files read, by NameKey
};

}  // namespace

void ReportAnimationChains(Console& console, FileSystem& files, const std::vector<EntryOutcome>& outcomes) {
  Chains chains(files, outcomes);
  for (const EntryOutcome& outcome : outcomes) {
    if (outcome.texture != EntryOutcome::Texture::kMade || outcome.nextFrame.empty()) continue;
    if (const std::optional<std::string> problem = chains.Problem(outcome)) console.WriteLine(*problem);
  }
}

}  // namespace morvex
