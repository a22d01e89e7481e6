#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/game_files.h"
#include "support/temp_dir.h"

namespace morvex {
namespace {

using testing::Bytes;
using testing::MakePak;

// The tool itself on an archive holding the palette picture and a name that
// climbs out of the folder.
TEST(PakExtract, WritesTheNamedFileAndNothingOutsideTheFolder) {
  const testing::TempDir dir;
  dir.MakeFolder("work");
  const std::vector<std::uint8_t> pak =
      MakePak({{"pics/colormap.pcx", Bytes("PCX bytes")}, {"../escape.txt", Bytes("no")}});
  dir.Write("work/pak0.pak", std::vector<unsigned char>(pak.begin(), pak.end()));
  const auto run = [&](const std::string& arguments) {
    const std::string command =
        "cd '" + dir.File("work") + "' && '" PAK_EXTRACT_BINARY "' pak0.pak " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str());
  };

  EXPECT_EQ(run("pics/colormap.pcx"), 0);
  EXPECT_EQ(dir.Read("work/pics/colormap.pcx"), "PCX bytes");
  EXPECT_NE(run("../escape.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("escape.txt")));
  EXPECT_NE(run("missing.pcx"), 0);
}

}  // namespace
}  // namespace morvex
