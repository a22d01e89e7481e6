// Lists a .pak archive, or takes one named file out of it:
//   pak_extract baseq2/pak0.pak                      lists the names
//   pak_extract baseq2/pak0.pak pics/colormap.pcx    writes pics/colormap.pcx here
//   pak_extract baseq2/pak0.pak pics/colormap.pcx colormap.pcx
// The program itself reads the game's palette from either file
// (-PALette baseq2/pak0.pak or -PALette colormap.pcx).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "files/pak_file.h"

namespace {

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fputs("usage: pak_extract <archive.pak> [<name in the archive> [<output file>]]\n", stderr);
    return 2;
  }
  std::vector<std::uint8_t> pak;
  if (!ReadWholeFile(argv[1], pak)) {
    std::fprintf(stderr, "pak_extract: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<morvex::PakEntry> entries;
  if (const morvex::PakResult result = morvex::ReadPakDirectory(std::span<const std::uint8_t>(pak), entries);
      result != morvex::PakResult::kRead) {
    std::fprintf(stderr, "pak_extract: %s is not a whole .pak archive (error %d)\n", argv[1], static_cast<int>(result));
    return 1;
  }
  if (argc == 2) {
    for (const morvex::PakEntry& entry : entries) std::printf("%10u  %s\n", entry.length, entry.name.c_str());
    return 0;
  }

  const std::string wanted = argv[2];
  for (const morvex::PakEntry& entry : entries) {
    if (entry.name != wanted) continue;
    // A name from the archive is written only below the current folder; an
    // output file named on the command line is the user's own choice.
    const std::string output = argc == 4 ? argv[3] : entry.name;
    if (argc == 3 && !morvex::IsSafeRelativePath(output)) {
      std::fprintf(stderr, "pak_extract: refusing to write \"%s\" outside the current folder\n", output.c_str());
      return 1;
    }
    const std::span<const std::uint8_t> bytes(pak.data() + entry.offset, entry.length);
    if (!WriteWholeFile(output, bytes)) {
      std::fprintf(stderr, "pak_extract: cannot write %s\n", output.c_str());
      return 1;
    }
    std::printf("%s: %u bytes\n", output.c_str(), entry.length);
    return 0;
  }
  std::fprintf(stderr, "pak_extract: %s holds no %s\n", argv[1], argv[2]);
  return 1;
}
