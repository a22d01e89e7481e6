#include "wal/texture_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/memory_file_system.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;

std::string Field(std::string_view name) {
  std::string field(name);
  field.resize(kTextureNameSize, '\0');
  return field;
}

TEST(WalPathFor, ReplacesTheLastExtensionOnly) {
  EXPECT_EQ(WalPathFor("./wall.final.png"), "./wall.final.wal");
  EXPECT_EQ(WalPathFor("textures/png"), "textures/png.wal");
  EXPECT_EQ(WalPathFor("v1.2/png"), "v1.2/png.wal");
}

TEST(MakeTextureNames, NamesTexturesAndTheirNextFrames) {
  const std::string name31 = "abcdefghij/abcdefghij/abcdefghi";
  struct Case {
    std::string walPath;
    std::vector<std::string> files;  // what lies on disk when the names are made
    std::string name;
    std::string nextFrame;
  } cases[] = {
      {"C:/game/textures/walls/brick1.wal", {}, "walls/brick1", ""},
      {"C:/game/textures/walls/brick.old.wal", {}, "walls/brick.old", ""},
      {"C:/game/textures/walls/+0water.wal", {"C:/game/textures/walls/+1water.tga"}, "walls/+0water", "walls/+1water"},
      {"C:/game/textures/walls/+3lava.wal", {"C:/game/textures/walls/+0lava.png"}, "walls/+3lava", "walls/+0lava"},
      {"C:/game/textures/walls/+9lava.wal", {"C:/game/textures/walls/+0lava.png"}, "walls/+9lava", "walls/+0lava"},
      {"C:/game/textures/walls/+9lava.wal", {"C:/game/textures/walls/+1lava.png"}, "walls/+9lava", ""},
      {"C:/game/textures/walls/+0fire.wal", {"C:/game/textures/walls/+0fire.tga"}, "walls/+0fire", "walls/+0fire"},
      // The lookup counts files only, and only of exactly the candidate's name.
      {"C:/game/textures/walls/+0fog.wal", {"C:/game/textures/walls/+1fog/x.tga"}, "walls/+0fog", ""},
      {"C:/game/textures/walls/+0fog.wal", {"C:/game/textures/walls/+1fogs.tga"}, "walls/+0fog", ""},
      {"C:/game/textures/walls/+0fog.wal", {"C:/game/textures/walls/+1fog"}, "walls/+0fog", "walls/+1fog"},
      {"C:/game/textures/walls/+afire.wal", {"C:/game/textures/walls/+bfire.tga"}, "walls/+afire", ""},
      {"C:/game/textures/walls/floor.wal", {"C:/game/textures/walls/floor.tga"}, "walls/floor", ""},
      {"C:/game/textures/walls/+.wal", {}, "walls/+", ""},
      {"C:/game/textures/+1anim/x.wal", {"C:/game/textures/+2anim/x.tga"}, "+1anim/x", ""},
      {"C:/textures/old/textures/walls/x.wal", {}, "walls/x", ""},
      {"C:/textures/old/textures/+0x.wal", {"C:/textures/old/textures/+1x.tga"}, "+0x", "+1x"},
      // A relative source folder that begins at the textures folder.
      {"textures/e1u1/+0glow.wal", {"textures/e1u1/+1glow.png"}, "e1u1/+0glow", "e1u1/+1glow"},
      // No textures folder: the texture is named after its file, beside which its frames lie.
      {"C:/game/Textures/walls/x.wal", {}, "x", ""},
      {"/data/pics/+0glow.wal", {"/data/pics/+1glow.png"}, "+0glow", "+1glow"},
      {"pics/+2glow.wal", {"pics/+0glow.png"}, "+2glow", "+0glow"},
      {"+0glow.wal", {"+1glow.png"}, "+0glow", "+1glow"},
      {"C:/mytextures/a.wal", {}, "a", ""},
      {"C:/game/textures/wal", {}, "", ""},
      // 31 characters and the zero byte fill the field; a longer name is cut and has no next frame.
      {"C:/game/textures/" + name31 + ".wal", {}, name31, ""},
      {"C:/game/textures/walls/abcdefghij/+0bcdefghijklmnopq.wal",
       {"C:/game/textures/walls/abcdefghij/+1bcdefghijklmnopq.tga"},
       "walls/abcdefghij/+0bcdefghijklmn",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walPath);
    MemoryFileSystem files;
    for (const std::string& path : c.files) files.AddFile(path);
    std::string textureName = "stale", nextFrameName = "stale";
    MakeTextureNames(files, c.walPath, textureName, nextFrameName);
    EXPECT_EQ(textureName, Field(c.name));
    EXPECT_EQ(nextFrameName, Field(c.nextFrame));
  }
}

TEST(MakeTextureNames, LeavesRoomForTheZeroByteThatEndsEachName) {
  for (const std::size_t length : {kLongestTextureName, kTextureNameSize, kTextureNameSize + 1}) {
    SCOPED_TRACE(length);
    const std::string name = "walls/+0" + std::string(length - 8, 'a');
    std::string next = name;
    next[7] = '1';
    MemoryFileSystem files;
    files.AddFile("/q/textures/" + next + ".tga");
    std::string textureName, nextFrameName;
    const bool fits = MakeTextureNames(files, "/q/textures/" + name + ".wal", textureName, nextFrameName);
    EXPECT_EQ(fits, length <= 31);
    EXPECT_EQ(textureName, Field(name.substr(0, kTextureNameSize)));
    EXPECT_EQ(nextFrameName, Field(fits ? next : ""));
  }
}

// The entries of a run started inside the textures folder ("-Source ../maps/x.bsp"
// without -Folder gives "./" + the map's name) keep their folders below it.
TEST(MakeTextureNames, ReadsAPathWithoutATexturesFolderFromTheCurrentFolder) {
  struct Case {
    std::string currentDirectory;
    std::string walPath;
    std::vector<std::string> files;
    std::string name;
    std::string nextFrame;
  } cases[] = {
      {"/q/baseq2/textures",
       "./e1u1/+0cgrate1_1.wal",
       {"e1u1/+1cgrate1_1.tga"},
       "e1u1/+0cgrate1_1",
       "e1u1/+1cgrate1_1"},
      {"/q/baseq2/textures/e1u1", "./floor3_1.wal", {}, "e1u1/floor3_1", ""},
      {"/q/baseq2/textures/e1u1", "+3glow.wal", {"+0glow.png"}, "e1u1/+3glow", "e1u1/+0glow"},
      {"/q/baseq2/textures/", "e1u1//./x.wal", {}, "e1u1/x", ""},
      {"/q/baseq2/textures/e1u1", "../e2u1/x.wal", {}, "e2u1/x", ""},
      {"/q/textures/old/textures/e1u1", "x.wal", {}, "e1u1/x", ""},
      // Climbing out of the textures folder leaves it.
      {"/q/baseq2/textures/e1u1", "../../pics/x.wal", {}, "x", ""},
      {"/q/textures", "../../../x.wal", {}, "x", ""},
      // A path that names its own textures folder keeps its name wherever the run starts.
      {"/q/textures/e1u1", "../../base/textures/walls/x.wal", {}, "walls/x", ""},
      {"/q/textures/e1u1", "textures/walls/x.wal", {}, "walls/x", ""},
      {"/q/textures/e1u1", "/data/textures/walls/x.wal", {}, "walls/x", ""},
      // Absolute paths do not start from the current folder.
      {"/q/textures/e1u1", "/data/pics/x.wal", {}, "x", ""},
      {"/q/textures/e1u1", "C:/game/Textures/walls/x.wal", {}, "x", ""},
      // The folder's case is exact, and an unknown current folder holds none.
      {"/q/Textures/e1u1", "./x.wal", {}, "x", ""},
      {"", "./x.wal", {}, "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currentDirectory + " " + c.walPath);
    MemoryFileSystem files;
    files.currentDirectory = c.currentDirectory;
    for (const std::string& path : c.files) files.AddFile(path);
    std::string textureName, nextFrameName;
    MakeTextureNames(files, c.walPath, textureName, nextFrameName);
    EXPECT_EQ(textureName, Field(c.name));
    EXPECT_EQ(nextFrameName, Field(c.nextFrame));
    EXPECT_EQ(RelativeTextureName(files, c.walPath), c.name);
  }
}

TEST(RelativeTextureName, GivesTheWholeNameSoLongOnesCanBeRefused) {
  MemoryFileSystem files;
  EXPECT_EQ(RelativeTextureName(files, "/q/textures/walls/abcdefghij/+0bcdefghijklmnopq.wal"),
            "walls/abcdefghij/+0bcdefghijklmnopq");
  EXPECT_EQ(RelativeTextureName(files, "/q/textures/walls/brick.old.wal"), "walls/brick.old");
  EXPECT_EQ(RelativeTextureName(files, "/q/pics/brick.wal"), "brick");
  files.currentDirectory = "/q/textures/walls/abcdefghij";
  EXPECT_EQ(RelativeTextureName(files, "+0bcdefghijklmnopq.wal"), "walls/abcdefghij/+0bcdefghijklmnopq");
}

}  // namespace
}  // namespace morvex
