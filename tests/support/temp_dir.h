#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::testing {

// A path of the system's from UTF-8 text, the form every text here has.
std::filesystem::path PathOf(std::string_view utf8);

// A fresh folder on the real disk, removed with everything in it at scope end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in "/".
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }
  std::string File(std::string_view name) const { return *this / name; }

  void Write(std::string_view name, std::string_view content) const;
  void Write(std::string_view name, const std::vector<unsigned char>& content) const;
  void MakeFolder(std::string_view name) const;
  // Takes every write permission away, which the system shows as read-only.
  void MakeReadOnly(std::string_view name) const;
  std::string Read(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace morvex::testing
