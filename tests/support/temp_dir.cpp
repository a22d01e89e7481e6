#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace morvex::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make read-only entries; give write permission back so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(std::string_view name, std::string_view content) const {
  std::ofstream out(*this / name, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void TempDir::Write(std::string_view name, const std::vector<unsigned char>& content) const {
  Write(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

void TempDir::MakeFolder(std::string_view name) const { std::filesystem::create_directories(*this / name); }

std::string TempDir::Read(std::string_view name) const {
  std::error_code error;
  const auto size = std::filesystem::file_size(*this / name, error);
  if (error) return {};
  std::string content(size, '\0');
  std::ifstream in(*this / name, std::ios::binary);
  in.read(content.data(), static_cast<std::streamsize>(size));
  content.resize(static_cast<size_t>(in.gcount()));
  return content;
}

}  // namespace morvex::testing
