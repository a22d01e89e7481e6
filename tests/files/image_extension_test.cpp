#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "files/image_extension.h"
#include "files/image_search.h"
#include "support/memory_file_system.h"

namespace morvex {
namespace {

// File names and whether they count as images, shared by the test itself and
// by the folder listing that applies it.
struct NameCase {
  const char* name;
  bool image;
};
constexpr NameCase kNameCases[] = {
    {"IMAGE.TGA", true}, {"photo.JPEG", true}, {"b.Bmp", true}, {"c.gif", true},  {"d.pcx", true},
    {"e.jpg", true},     {"f.png", true},      {"png", true},   {".tga", true},   {"a.tga.bak", false},
    {"readme", false},   {"photo.", false},    {"x.pg", false}, {"x.peg", false}, {"x.tg", false},
    {"x.jpegs", false},  {"tga.txt", false},
};

TEST(HasImageExtension, TakesTheLastExtensionOfTheSevenTypesInAnyCase) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasImageExtension(c.name, kImageExtensionFilter), c.image);
  }
}

TEST(ListFolderImages, ListsImageFilesButNotFoldersOrSystemFiles) {
  testing::MemoryFileSystem files;
  SourceList expected;
  for (const NameCase& c : kNameCases) {
    files.AddFile(std::string("src/") + c.name);
    if (c.image) expected.push_back(std::string("src/") + c.name);
  }
  files.AddFolder("src/e.png");
  files.AddFile("src/sub/inner.tga");
  files.AddFile("src/dev.tga");
  files.Get("src/dev.tga")->special = true;
  files.AddFile("src/locked.tga");
  files.Get("src/locked.tga")->readOnly = true;
  expected.push_back("src/locked.tga");
  // The listing keeps the file system's order: name bytes.
  std::sort(expected.begin(), expected.end());

  SourceList listed;
  ListFolderImages(files, "src/", kImageExtensionFilter, listed);
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace morvex
