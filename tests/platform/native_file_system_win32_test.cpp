/*
 * Checks how NativeFileSystem behaves on Windows: attribute bits, sharing between programs,
 * Unicode and very long paths, folder identities, directory links and leftover temporary files.
 * The tests prepare a state with direct Win32 calls, which the class under test has no part in,
 * then compare what the class reports or leaves on disk. Paths stay UTF-8 with forward slashes on
 * the side of the class and pass through Backslashed on their way to Win32. Where the system
 * cannot provide what a test needs, the test skips itself, in two cases after the checks that do
 * not depend on it.
 */
#include "platform/native_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "files/image_extension.h"
#include "files/image_search.h"
#include "platform/win32/wide_text.h"
#include "support/temp_dir.h"
#include "support/test_console.h"

namespace morvex {
namespace {

using testing::TempDir;

std::wstring Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return WideText(path);
}

// Sets the whole attribute set, so bits not passed are cleared. A failed assertion leaves only
// this helper, which must return void for it; the calling test goes on, marked as failed.
void SetAttributes(const TempDir& dir, std::string_view name, DWORD attributes) {
  ASSERT_NE(::SetFileAttributesW(Backslashed(dir / name).c_str(), attributes), 0) << name;
}

// Keeps the order of the listing, so a comparison with the result checks the order as well as the
// names.
std::vector<std::string> Names(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST(NativeFileSystem, ReportsTheSystemsOwnAttributeBits) {
  TempDir dir;
  NativeFileSystem files;
  for (const char* name : {"plain.tga", "hidden.tga", "locked.tga", "system.tga", "archive.tga"}) {
    dir.Write(name, "x");
  }
  dir.MakeFolder("sub.tga");
  // Windows accepts FILE_ATTRIBUTE_NORMAL only alone, as the sign that nothing else is set; the
  // class is expected to report it as 0.
  SetAttributes(dir, "plain.tga", FILE_ATTRIBUTE_NORMAL);
  SetAttributes(dir, "hidden.tga", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(dir, "locked.tga", FILE_ATTRIBUTE_READONLY);
  SetAttributes(dir, "system.tga", FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(dir, "archive.tga", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);

  // In order of name, because entry i of the listing is compared with case i.
  const struct {
    const char* name;
    unsigned attributes;
  } cases[] = {
      {"archive.tga", kAttributeArchive | kAttributeHidden},
      {"hidden.tga", kAttributeHidden},
      {"locked.tga", kAttributeReadOnly},
      {"plain.tga", 0},
      {"sub.tga", kAttributeDirectory},
      {"system.tga", kAttributeSystem},
  };
  // Some file systems mark every file for archiving, whatever it was told.
  const auto shown = [](const DirectoryEntry& entry, unsigned expected) {
    // Takes the archive bit out unless the case expects it: hidden and archive together count as
    // hidden for hidden.tga, while archive.tga must still show both.
    return (expected & kAttributeArchive) != 0 ? entry.attributes : entry.attributes & ~kAttributeArchive;
  };
  const std::vector<DirectoryEntry> listed = files.List(dir.path() + "*.TGA");
  // Fatal on a mismatch, because the loop and the check of listed[5] index by this count.
  ASSERT_EQ(listed.size(), std::size(cases)) << "names match without regard to case, as the system opens them";
  for (size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(listed[i].name, cases[i].name);
    EXPECT_EQ(shown(listed[i], cases[i].attributes), cases[i].attributes);
    // Asking for one name must give the same bits as the listing does.
    const auto found = files.Find(dir / cases[i].name);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(shown(*found, cases[i].attributes), cases[i].attributes);
  }
  EXPECT_FALSE(IsPresentFile(listed[5])) << "a system file is no file";
  // Find takes a name, not a pattern. The Win32 search call would expand the star and return the
  // first match, so the class has to refuse it.
  EXPECT_FALSE(files.Find(dir / "*.tga").has_value());
}

// Folders marked as Explorer marks a customised one, and as copy tools mark
// what they copied, are searched; hidden and system folders are not.
TEST(NativeFileSystem, SearchesFoldersMarkedReadOnlyOrForArchiving) {
  TempDir dir;
  NativeFileSystem files;
  // The last row shows that hidden decides even when a harmless bit stands beside it.
  const struct {
    const char* folder;
    DWORD attributes;
    bool searched;
  } cases[] = {
      {"plain", FILE_ATTRIBUTE_NORMAL, true},
      {"customised", FILE_ATTRIBUTE_READONLY, true},
      {"copied", FILE_ATTRIBUTE_ARCHIVE, true},
      {"both", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true},
      {"hidden", FILE_ATTRIBUTE_HIDDEN, false},
      {"system", FILE_ATTRIBUTE_SYSTEM, false},
      {"hidden and read-only", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, false},
  };
  for (const auto& c : cases) {
    dir.MakeFolder(std::string("root/") + c.folder);
    // The image goes in before the folder is marked, so the attributes cannot get in the way of
    // the set-up.
    dir.Write(std::string("root/") + c.folder + "/img.tga", "x");
    SetAttributes(dir, std::string("root/") + c.folder, c.attributes);
  }
  testing::TestConsole console;
  SourceList list;
  FindImagesInSubFolders(console, files, dir / "root/", kImageExtensionFilter, list);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string image = dir / (std::string("root/") + c.folder + "/img.tga");
    // Looks for the full path of the image, so a folder that is wrongly searched fails as well as
    // one wrongly passed over.
    EXPECT_EQ(std::find(list.begin(), list.end(), image) != list.end(), c.searched);
    const auto found = files.Find(dir / (std::string("root/") + c.folder));
    ASSERT_TRUE(found.has_value());
    // For folders these two bits are dropped from the report, even where the case has just set
    // them; for files the test above expects them to be kept.
    EXPECT_EQ(found->attributes & (kAttributeReadOnly | kAttributeArchive), 0u);
    // Set back, so that the folder can be removed where the bit is a permission.
    SetAttributes(dir, std::string("root/") + c.folder, FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(NativeFileSystem, ReplacesAHiddenFileButNeverAReadOnlyOne) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("hidden.wal", "old");
  dir.Write("locked.wal", "old");
  SetAttributes(dir, "hidden.wal", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(dir, "locked.wal", FILE_ATTRIBUTE_READONLY);
  const std::vector<std::uint8_t> data{'n', 'e', 'w'};

  EXPECT_TRUE(WriteFileAtomically(files, dir / "hidden.wal", data));
  EXPECT_EQ(dir.Read("hidden.wal"), "new");
  std::unique_ptr<File> file;
  // Windows refuses CREATE_ALWAYS on an existing hidden file unless the hidden attribute is passed
  // along, yet Create has to open this one and empty it.
  ASSERT_EQ(files.Create(dir / "hidden.wal", file), OpenStatus::kOpened);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(dir.Read("hidden.wal"), "");

  EXPECT_FALSE(WriteFileAtomically(files, dir / "locked.wal", data));
  // The refusal must leave the source in place too: the count of 2 at the end needs hidden.wal as
  // well as locked.wal.
  EXPECT_FALSE(files.Replace(dir / "hidden.wal", dir / "locked.wal"));
  EXPECT_FALSE(files.Delete(dir / "locked.wal"));
  EXPECT_EQ(dir.Read("locked.wal"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(testing::PathOf(dir.path())), {}), 2)
      << "no temporary file is left behind";
}

// Wine emulates some calls only in part; a test says what it could not see.
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Plays another program that has a file open, with the access and sharing a test asks for. The
// handle is closed by Release or at the end of the scope, whichever comes first. Copying is ruled
// out, as two owners would close the same handle twice.
class HeldFile {
 public:
  // OPEN_ALWAYS would create a missing file, so the tests write theirs first. A refused open does
  // not throw; it shows only in held().
  HeldFile(const std::string& path, DWORD access, DWORD sharing)
      : handle_(::CreateFileW(Backslashed(path).c_str(), access, sharing, nullptr, OPEN_ALWAYS, 0, nullptr)) {}
  ~HeldFile() { Release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (held()) ::CloseHandle(handle_);
    // Marks the handle as gone, so that a second Release, or the destructor after it, does
    // nothing.
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

TEST(NativeFileSystem, KeepsTheAttributesAndCreationTimeOfAReplacedFile) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("hidden.wal", "old");
  SetAttributes(dir, "hidden.wal", FILE_ATTRIBUTE_HIDDEN);
  // The low half comes first. A date far from the present cannot be mistaken for the moment the
  // new file was written.
  const FILETIME created{0x12345600, 0x01C00000};  // in 2001
  // Setting a file's times needs no more than the right to write attributes.
  const HANDLE stamp = ::CreateFileW(Backslashed(dir / "hidden.wal").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(stamp, INVALID_HANDLE_VALUE);
  // Kept rather than asserted: where the time cannot be set, the attributes are still checked and
  // only the comparison of times is left out.
  const bool stamped = ::SetFileTime(stamp, &created, nullptr, nullptr) != 0;
  ::CloseHandle(stamp);

  ASSERT_TRUE(WriteFileAtomically(files, dir / "hidden.wal", std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(dir.Read("hidden.wal"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(testing::PathOf(dir.path())), {}), 1);
  // Placed after the content checks so that these run under Wine too; the skip leaves the test
  // here.
  if (UnderWine()) GTEST_SKIP() << "wine's ReplaceFileW keeps neither the attributes nor the creation time";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_NE(::GetFileAttributesExW(Backslashed(dir / "hidden.wal").c_str(), GetFileExInfoStandard, &data), 0);
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  if (stamped) {
    EXPECT_EQ(data.ftCreationTime.dwHighDateTime, created.dwHighDateTime);
    EXPECT_EQ(data.ftCreationTime.dwLowDateTime, created.dwLowDateTime);
  }
}

TEST(NativeFileSystem, ReadsAFileThatAnotherProgramIsWriting) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("open.tga", "image");
  // Windows checks sharing in both directions. This writer lets others read, but an open for
  // reading still fails unless it allows for the writer in its own share mode, so OpenRead has to
  // share writing.
  HeldFile writer(dir / "open.tga", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.held());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenRead(dir / "open.tga", file), OpenStatus::kOpened);
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(ReadWholeFile(*file, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "image");
}

TEST(NativeFileSystem, ReportsATextureThatAnotherProgramHoldsAsInUse) {
  TempDir dir;
  NativeFileSystem files;
  dir.Write("held.wal", "old");
  const std::vector<std::uint8_t> data{'n', 'e', 'w'};
  // Shares reading only, so as long as it is held Windows refuses any open that wants to write,
  // delete or rename the file.
  HeldFile reader(dir / "held.wal", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(reader.held());
  EXPECT_TRUE(files.InUse(dir / "held.wal"));
  EXPECT_FALSE(WriteFileAtomically(files, dir / "held.wal", data));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(testing::PathOf(dir.path())), {}), 1)
      << "no temporary file is left behind";
  reader.Release();
  EXPECT_FALSE(files.InUse(dir / "held.wal"));
  // An absent file counts as not in use.
  EXPECT_FALSE(files.InUse(dir / "absent.wal"));
  EXPECT_TRUE(WriteFileAtomically(files, dir / "held.wal", data));
  EXPECT_EQ(dir.Read("held.wal"), "new");
}

TEST(NativeFileSystem, KeepsNamesBeyondAsciiAndWithSpacesWhole) {
  TempDir dir;
  NativeFileSystem files;
  const std::string folder = "m\xC3\xBCr \xE2\x80\x94 \xD0\xBA\xD0\xB8\xD1\x80";  // "mür — кир"
  dir.MakeFolder(folder);
  const std::vector<std::uint8_t> data{7, 8, 9};
  // The emoji takes four bytes in UTF-8 and two units in UTF-16, so a conversion that treats each
  // unit as a character would break the name.
  const std::string wal = dir / (folder + "/\xE6\x9C\xA8 floor \xF0\x9F\xA7\xB1.wal");  // CJK and an emoji
  ASSERT_TRUE(WriteFileAtomically(files, wal, data));

  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenRead(wal, file), OpenStatus::kOpened);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(*file, back));
  EXPECT_EQ(back, data);
  // List passes on the . and .. entries that the system's search gives, so callers have to expect
  // them.
  EXPECT_EQ(Names(files.List(dir / (folder + "/*.*"))),
            (std::vector<std::string>{".", "..", "\xE6\x9C\xA8 floor \xF0\x9F\xA7\xB1.wal"}));
  EXPECT_EQ(Names(files.List(dir / "*")), (std::vector<std::string>{".", "..", folder}));
}

// Removes a tree in the \\?\ form, which reaches below MAX_PATH where the
// library's remove_all stops.
void RemoveLongTree(const std::wstring& folder) {
  // Works depth first, because RemoveDirectoryW takes only an empty folder. The search is closed
  // before that call, since an open search handle holds on to the folder. Results are not checked:
  // a missing tree simply leaves nothing to do.
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // These stand for the folder itself and its parent, not for something inside it.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveLongTree(path);
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

class LongTree {
 public:
  explicit LongTree(std::wstring top) : top_(std::move(top)) {}
  ~LongTree() { RemoveLongTree(top_); }
  LongTree(const LongTree&) = delete;
  LongTree& operator=(const LongTree&) = delete;

 private:
  std::wstring top_;
};

TEST(NativeFileSystem, ReachesPathsLongerThanTheOldLimit) {
  TempDir dir;
  NativeFileSystem files;
  std::string folder = dir.path();
  const LongTree tree(L"\\\\?\\" + Backslashed(folder + std::string(40, 'd')));
  // MAX_PATH is 260, so the path grows to at least 520 characters, 41 a round: from a start of 30
  // it takes 12 rounds, ending at 522. Each name stays short, so only the length of the whole path
  // is put to the test.
  while (folder.size() < 2 * MAX_PATH) {
    folder += std::string(40, 'd') + "/";
    ASSERT_NE(::CreateDirectoryW((L"\\\\?\\" + Backslashed(folder)).c_str(), nullptr), 0) << folder.size();
  }
  const std::vector<std::uint8_t> data{1, 2};
  ASSERT_TRUE(WriteFileAtomically(files, folder + "long.wal", data));
  EXPECT_EQ(Names(files.List(folder + "*.wal")), std::vector<std::string>{"long.wal"});
  EXPECT_TRUE(files.Find(folder + "long.wal").has_value());
  EXPECT_TRUE(files.Identify(folder + "./").has_value());
  EXPECT_TRUE(files.Delete(folder + "long.wal"));
  EXPECT_FALSE(files.Find(folder + "long.wal").has_value());
}

TEST(NativeFileSystem, LeavesNoLongTreeBehind) {
  // Declared outside the block, since it is needed after the destructors have run. At the closing
  // brace the LongTree goes before the TempDir.
  std::wstring top;
  {
    TempDir dir;
    std::string folder = dir.path();
    top = L"\\\\?\\" + Backslashed(folder + std::string(40, 'd'));
    const LongTree tree(top);
    while (folder.size() < 2 * MAX_PATH) {
      folder += std::string(40, 'd') + "/";
      ASSERT_NE(::CreateDirectoryW((L"\\\\?\\" + Backslashed(folder)).c_str(), nullptr), 0) << folder.size();
    }
    NativeFileSystem files;
    // A file at the bottom makes the removal delete files at that depth, not just empty folders.
    ASSERT_TRUE(WriteFileAtomically(files, folder + "left.wal", std::vector<std::uint8_t>{1}));
  }
  // Failing to find the top folder is the success here.
  EXPECT_EQ(::GetFileAttributesW(top.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(NativeFileSystem, TellsFoldersApartByTheirWholeFileId) {
  TempDir dir;
  NativeFileSystem files;
  std::vector<FolderId> ids;
  for (int i = 0; i < 40; ++i) {
    const std::string number = std::to_string(i);
    const std::string folder = std::string("f").append(number);
    dir.MakeFolder(folder);
    const auto id = files.Identify(dir / folder);
    ASSERT_TRUE(id.has_value()) << folder;
    // Upper case and a slash at the end: F0/ must be the same folder as f0.
    EXPECT_EQ(files.Identify(dir / std::string("F").append(number).append("/")), id) << "another spelling";
    EXPECT_EQ(files.Identify(dir / std::string(folder).append("/../").append(folder)), id);
    ids.push_back(*id);
  }
  // Sorting puts equal identities side by side, which is where adjacent_find looks.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "no two folders share an identity";

  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE handle = ::CreateFileW(Backslashed(dir / "f0").c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  FILE_ID_INFO whole{};
  const bool given = ::GetFileInformationByHandleEx(handle, FileIdInfo, &whole, sizeof whole) != 0;
  ::CloseHandle(handle);
  if (!given) GTEST_SKIP() << "this volume gives no 128-bit file ids";
  const auto id = files.Identify(dir / "f0");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->device, whole.VolumeSerialNumber);
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  // The identifier has 16 bytes, least significant first: the first eight are expected in inode,
  // the last eight in inodeHigh. An identity cut to 64 bits would fail the second check.
  std::memcpy(&low, whole.FileId.Identifier, 8);
  std::memcpy(&high, whole.FileId.Identifier + 8, 8);
  EXPECT_EQ(id->inode, low);
  EXPECT_EQ(id->inodeHigh, high);
}

TEST(NativeFileSystem, EndsALoopThroughADirectoryLink) {
  TempDir dir;
  NativeFileSystem files;
  dir.MakeFolder("root/a");
  dir.Write("root/a/img.tga", "x");
  // The link points back to root, so a walk that follows it blindly would go on through
  // root/a/up/a/up without end.
  const std::wstring link = Backslashed(dir / "root/a/up");
  // Wine, for one, reports success and makes nothing.
  if (::CreateSymbolicLinkW(link.c_str(), Backslashed(dir / "root").c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0 ||
      ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system makes no directory links for this user";
  }
  // Through the link the identity must be that of the target, not of the link itself.
  EXPECT_EQ(files.Identify(dir / "root/a/up/"), files.Identify(dir / "root"));
  testing::TestConsole console;
  SourceList list;
  FindImagesInSubFolders(console, files, dir / "root/", kImageExtensionFilter, list);
  // The exact list shows that the image is found once, not again by way of the link.
  EXPECT_EQ(list, SourceList{dir / "root/a/img.tga"});
}

// A killed run cannot remove its temporary files: the next run that writes in
// their folder does, once their process has ended, and leaves every other name.
TEST(NativeFileSystem, RemovesTheTemporaryFilesOfARunThatHasEnded) {
  TempDir dir;
  // A process that has ended: its number names no running process any more.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets a string of its own and not a
  // literal.
  std::wstring command = L"cmd.exe /c exit 0";
  ASSERT_NE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &process),
            0);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  const std::string ended = std::to_string(process.dwProcessId);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  const std::string own = std::to_string(::GetCurrentProcessId());
  // None of these may be touched. The first has the full form, final name, .tmp, process number,
  // dash and counter, but its process is this one and still runs. The others miss a part: no
  // number at all, a letter for the counter, or no process number.
  const std::vector<std::string> kept = {"mine.wal.tmp" + own + "-7", "notes.tmp", "wall.wal.tmp12-x",
                                         "wall.wal.tmp-3"};
  for (const std::string& name : kept) dir.Write(name, "kept");
  // Neither leftover belongs to new.wal, so the clean-up has to cover the folder and not just the
  // name being written.
  dir.Write("left.wal.tmp" + ended + "-0", "left by a killed run");
  dir.Write("left.dat.tmp" + ended + "-12", "left by a killed run");
  NativeFileSystem files;
  ASSERT_TRUE(WriteFileAtomically(files, dir / "new.wal", std::vector<std::uint8_t>{1, 2, 3}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(testing::PathOf(dir.path()))) {
    names.push_back(entry.path().filename().string());
  }
  // The order of directory_iterator is unspecified, so both sides are sorted. Comparing whole
  // lists catches a leftover that stayed, a file wrongly removed and a temporary file of this
  // write.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = kept;
  expected.push_back("new.wal");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace morvex
