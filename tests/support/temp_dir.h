#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace morvex::testing {

// A fresh folder on disk for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a final "/"; empty when it could not be made.
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const {
    std::string file = path_;
    file.append("/").append(name);
    return file;
  }

 private:
  std::string path_;
};

}  // namespace morvex::testing
