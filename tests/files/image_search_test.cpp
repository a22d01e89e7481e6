/*
 * Checks which images FindImagesInSubFolders lists, and in what order, for a source folder and the
 * folders below it. Most tests build a tree in a MemoryFileSystem and compare the whole list, so
 * an extra, missing or misplaced path fails. The link tests need real links, so they build a
 * temporary tree on disk and search it through NativeFileSystem. Folders are passed with their
 * closing slash, and the listed paths begin with that same text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/image_extension.h"
#include "files/image_search.h"
#include "platform/native_file_system.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;
using testing::TestConsole;

SourceList Search(FileSystem& files, std::string_view folder, TestConsole* console = nullptr) {
  TestConsole own;
  // The list starts with a stale entry that no expected result contains, so every test that calls
  // this also checks that the search replaces the list instead of adding to it.
  SourceList list{"left over"};
  FindImagesInSubFolders(console ? *console : own, files, folder, kImageExtensionFilter, list);
  return list;
}

TEST(FindImagesInSubFolders, ListsTheSourceFolderFirstThenEachFolderBelow) {
  MemoryFileSystem files;
  files.AddFile("src/z.tga");
  files.AddFile("src/notes.txt");
  files.AddFile("src/a/b.png");
  files.AddFile("src/a/deep/c.JPG");
  files.AddFile("src/zz.bmp");
  files.AddFolder("src/a/empty");
  files.AddFile("other/x.tga");
  TestConsole console;

  EXPECT_EQ(Search(files, "src/", &console),
            (SourceList{"src/z.tga", "src/zz.bmp", "src/a/b.png", "src/a/deep/c.JPG"}));
  // The message appears once for the whole search, not once for each folder.
  EXPECT_EQ(console.text, "Searching for files in sub folders...\n");
}

TEST(FindImagesInSubFolders, OrdersFoldersByLowerCasedBytesWithAPrefixFirst) {
  MemoryFileSystem files;
  // "\xE9" sorts after the letters only when bytes compare unsigned.
  for (const char* folder : {"Zeta", "alpha", "alpha-x", "alpha x", "Alpha0", "alpha/beta", "\xE9t\xE9"}) {
    files.AddFile(std::string("./") + folder + "/i.tga");
  }
  files.AddFile("top.tga");

  // The order fits comparing lower-cased paths with their closing slash: after "alpha" come space
  // (0x20), "-" (0x2D), "/" (0x2F) and "0" (0x30). So "alpha x" and "alpha-x" precede "alpha", and
  // "alpha/beta" precedes "Alpha0".
  EXPECT_EQ(Search(files, "./"),
            (SourceList{"./top.tga", "./alpha x/i.tga", "./alpha-x/i.tga", "./alpha/i.tga", "./alpha/beta/i.tga",
                        "./Alpha0/i.tga", "./Zeta/i.tga", "./\xE9t\xE9/i.tga"}));
}

TEST(FindImagesInSubFolders, SkipsMarkedFoldersButTakesHiddenFiles) {
  MemoryFileSystem files;
  files.AddFile("src/.hidden/a.tga");
  files.AddFile("src/ro/a.tga");
  files.AddFile("src/ro/below/a.tga");
  // The mark on a folder shuts out everything below it too, so ro/below/a.tga is not listed; the
  // same mark on a file, as on locked.pcx, does not matter.
  files.Get("src/ro")->readOnly = true;
  files.AddFile("src/ok/.h.tga");
  files.AddFile("src/ok/dev.tga");
  files.Get("src/ok/dev.tga")->special = true;
  files.AddFile("src/ok/locked.pcx");
  files.Get("src/ok/locked.pcx")->readOnly = true;
  files.AddFolder("src/ok/dir.tga");

  EXPECT_EQ(Search(files, "src/"), (SourceList{"src/ok/.h.tga", "src/ok/locked.pcx"}));
}

TEST(FindImagesInSubFolders, PassesOverFoldersThatCannotBeRead) {
  MemoryFileSystem files;
  files.AddFile("src/a.tga");
  files.AddFile("src/locked/b.tga");
  files.AddFile("src/locked/below/c.tga");
  files.AddFile("src/open/d.tga");
  // Only this branch is lost, including the folder below it; the search goes on with src/open.
  files.unlistable.insert("src/locked");
  EXPECT_EQ(Search(files, "src/"), (SourceList{"src/a.tga", "src/open/d.tga"}));

  files.unlistable.insert("src");
  // When the source folder itself cannot be listed the result is an empty list, the same as for a
  // missing folder, and the stale entry is gone as well.
  EXPECT_EQ(Search(files, "src/"), SourceList{});
  EXPECT_EQ(Search(files, "missing/"), SourceList{});
}

// Links to folders need a privilege on Windows; its directory links are tested
// with the rest of that system's file system.
#if !defined(_WIN32)
void Touch(const std::filesystem::path& path) { std::ofstream(path).put('x'); }

TEST(FindImagesInSubFolders, FollowsALinkToAFolderOnceOnDisk) {
  testing::TempDir temp;
  const std::filesystem::path tempPath = temp.path();
  const auto root = tempPath / "root";
  std::filesystem::create_directories(root / "a");
  std::filesystem::create_directories(root / "c");
  std::filesystem::create_directories(tempPath / "outside");
  Touch(root / "top.tga");
  Touch(root / "a" / "img.tga");
  Touch(root / "c" / "c.tga");
  Touch(tempPath / "outside" / "o.tga");
  // A relative target is resolved from the folder that holds the link, so ".." inside a means
  // root.
  std::filesystem::create_directory_symlink("..", root / "a" / "up");     // a loop back to root
  std::filesystem::create_directory_symlink("c", root / "d");             // a second way into c
  std::filesystem::create_directory_symlink("../outside", root / "ext");  // a folder met only here

  NativeFileSystem files;
  const std::string folder = root.string() + "/";
  // The folder reached by both c and d is listed under c, which sorts first, and not again under
  // d. Files behind ext keep the link's path rather than that of outside.
  EXPECT_EQ(Search(files, folder),
            (SourceList{folder + "top.tga", folder + "a/img.tga", folder + "c/c.tga", folder + "ext/o.tga"}));
}

TEST(FindImagesInSubFolders, PassesOverLinksThatLeadNowhereOnDisk) {
  testing::TempDir temp;
  const auto root = std::filesystem::path(temp.path()) / "root";
  std::filesystem::create_directories(root / "a");
  Touch(root / "top.tga");
  Touch(root / "a" / "img.tga");
  std::filesystem::create_directory_symlink(".", root / "self");           // the source folder again
  std::filesystem::create_directory_symlink("y", root / "x");              // x and y name each other,
  std::filesystem::create_directory_symlink("x", root / "y");              // so neither resolves
  std::filesystem::create_directory_symlink("gone", root / "a" / "dead");  // names nothing

  NativeFileSystem files;
  const std::string folder = root.string() + "/";
  // A dead link inside a does not cost that folder its own image.
  EXPECT_EQ(Search(files, folder), (SourceList{folder + "top.tga", folder + "a/img.tga"}));
}
#endif

}  // namespace
}  // namespace morvex
