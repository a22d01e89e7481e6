/*
 * Gives a test its own folder on disk: the constructor creates it under the system's temporary
 * directory and keeps its path as UTF-8 text, and the destructor removes it. The other methods
 * join a name to that text. PathOf turns the result into a native path just before the disk is
 * touched.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace morvex::testing {

std::filesystem::path PathOf(std::string_view utf8) {
  // Text in char8_t is taken as UTF-8 on every system; plain char would be read in the Windows
  // code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("morvex-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // True only when this call made the folder, so a name already taken leads to another attempt
    // instead of a shared folder.
    if (std::filesystem::create_directory(candidate, error)) {
      // Forward slashes on every system, like the paths the program composes.
      const std::u8string text = candidate.generic_u8string();
      path_ = std::string(text.begin(), text.end()) + "/";
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make read-only entries; give write permission back so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(PathOf(path_), ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Setting permissions follows a link to its target, which may lie outside this folder, so
    // links are skipped.
    if (!it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
  }
  std::filesystem::remove_all(PathOf(path_), ignored);
}

void TempDir::Write(std::string_view name, std::string_view content) const {
  std::ofstream out(PathOf(*this / name), std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void TempDir::Write(std::string_view name, const std::vector<unsigned char>& content) const {
  Write(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

void TempDir::MakeFolder(std::string_view name) const { std::filesystem::create_directories(PathOf(*this / name)); }

void TempDir::MakeReadOnly(std::string_view name) const {
  using std::filesystem::perms;
  std::filesystem::permissions(PathOf(*this / name), perms::owner_read | perms::group_read | perms::others_read,
                               std::filesystem::perm_options::replace);
}

std::string TempDir::Read(std::string_view name) const {
  std::error_code error;
  const auto size = std::filesystem::file_size(PathOf(*this / name), error);
  if (error) return {};
  std::string content(size, '\0');
  std::ifstream in(PathOf(*this / name), std::ios::binary);
  in.read(content.data(), static_cast<std::streamsize>(size));
  // Keeps only the bytes actually read: none if the file could not be opened.
  content.resize(static_cast<size_t>(in.gcount()));
  return content;
}

}  // namespace morvex::testing
