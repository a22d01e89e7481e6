// Writes the mixed set of test images into a folder, the same bytes every time,
// for comparing whole runs of two builds: make_mixed_set <folder>.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/file_system.h"
#include "platform/native_file_system.h"
#include "support/decoder_variants.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_mixed_set <folder>\n", stderr);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "make_mixed_set: cannot make %s\n", folder.c_str());
    return 1;
  }
  morvex::NativeFileSystem files;
  bool ok = true;
  for (const morvex::testing::VariantFile& file : morvex::testing::MixedSet()) {
    if (file.bytes.empty() || !morvex::WriteFileAtomically(files, folder + file.name, file.bytes)) {
      std::fprintf(stderr, "make_mixed_set: %s could not be written\n", file.name.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
