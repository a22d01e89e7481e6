#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/native_file_system.h"
#include "support/bsp_writer.h"
#include "support/image_files.h"
#include "support/run_binary_win32.h"
#include "support/temp_dir.h"
#include "support/image_library.h"

namespace morvex {
namespace {

using testing::ImageFormat;
using testing::MakePicture;
using testing::SaveImage;
using testing::TempDir;

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void WriteGreyPalette(const TempDir& dir) {
  // Binary mode matters here: in text mode Windows would write the byte 10 as two bytes and the
  // palette would no longer be 768 bytes long. The stream closes on return, so the file is
  // complete before the program starts.
  std::ofstream palette(dir.File("q2.act"), std::ios::binary);
  for (int i = 0; i < 256; ++i) palette << static_cast<char>(i) << static_cast<char>(i) << static_cast<char>(i);
}

void WriteImage(const TempDir& dir, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(testing::PathOf(dir / path)).parent_path());
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries on.
  ASSERT_TRUE(SaveImage(dir / path, ImageFormat::kTarga, MakePicture(16, 16, [](int, int) { return 0xFF808080u; })));
}

TEST(WindowsUser, EndsAQuotedFolderAtItsClosingBackslash) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  WriteImage(dir, "Quake 2/baseq2/textures/my base/wall.tga");
  // The folder ends in a backslash, so in the lines below it stands right before the closing
  // quote. The usual Windows splitting of arguments reads that pair as a literal quote and would
  // draw the rest of the line into the folder's name.
  const std::string folder = Backslashed(dir / "Quake 2\\baseq2\\textures\\my base\\");
  const std::string lines[] = {
      "-F \"" + folder + "\" -PAL q2.act -Replace",
      "-Replace -PAL q2.act -F \"" + folder + "\"",
      "-F \"" + folder + "\" -R -PAL \"q2.act\"",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // The line is passed on as typed. A list of arguments would have to be quoted again on the
    // way, and the pair under test would be lost.
    const testing::BinaryRun run = testing::RunCommandLine(line, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("textures/my base/wall.wal...\n"), std::string::npos) << run.output;
    // A texture file begins with its own name, here the path below the textures folder without
    // extension: "my base/wall" is 12 characters.
    EXPECT_EQ(dir.Read("Quake 2/baseq2/textures/my base/wall.wal").substr(0, 12), "my base/wall");
  }
}

TEST(WindowsUser, ConvertsATextureThatAMapNamesInTwoCasesOnce) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  WriteImage(dir, "textures/e1u1/ggrate9_2.tga");
  std::vector<std::uint8_t> texInfo;
  // Windows ignores case in file names, so all three records mean the one image written above.
  for (const char* name : {"e1u1/ggrate9_2", "e1u1/GGRATE9_2", "E1U1/GGrate9_2"}) {
    const auto record = testing::TexInfoRecord(name);
    texInfo.insert(texInfo.end(), record.begin(), record.end());
  }
  dir.Write("e1u1.bsp", testing::BspWithTexInfo(texInfo));
  const testing::BinaryRun run = testing::RunBinary({"-PAL", "q2", "-F", "textures", "-S", "e1u1.bsp"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Loading \"e1u1.bsp\"...\nWriting textures/e1u1/ggrate9_2.wal...\nConverted 1 file(s)"),
            std::string::npos)
      << run.output;
  // A second conversion of the same texture would find the file just written and ask whether to
  // replace it.
  EXPECT_EQ(run.output.find("already exists"), std::string::npos) << run.output;
}

std::string VersionText(const std::vector<char>& block, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  // The value returned points into the block, so it needs no release but is valid only as long as
  // the block is. A name that is not there gives an empty text, which then fails the caller's
  // comparison.
  if (::VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) == 0) return {};
  std::string text;
  for (UINT i = 0; i < length && value[i] != 0; ++i) text += static_cast<char>(value[i]);
  return text;
}

TEST(WindowsUser, FindsTheVersionAndTheManifestInTheProgram) {
  const std::wstring binary = testing::PathOf(MORVEX_BINARY).wstring();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(binary.c_str(), &ignored);
  ASSERT_NE(size, 0u);
  std::vector<char> block(size);
  ASSERT_NE(::GetFileVersionInfoW(binary.c_str(), 0, size, block.data()), 0);
  EXPECT_EQ(VersionText(block, L"ProductVersion"), MORVEX_VERSION);
  EXPECT_EQ(VersionText(block, L"FileVersion"), MORVEX_VERSION);
  EXPECT_EQ(VersionText(block, L"OriginalFilename"), "morvex.exe");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_NE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize), 0);
  const std::string version = MORVEX_VERSION;
  // The fixed record packs two numbers into one 32-bit field, the first in the high word. They are
  // compared with the text up to its second dot, so "1.2.3" would be compared as "1.2"; with one
  // dot only, the whole text is taken.
  EXPECT_EQ(std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)),
            version.substr(0, version.find('.', version.find('.') + 1)));

  // Loaded as data, the executable is mapped for reading its resources and none of its code runs.
  const HMODULE image =
      ::LoadLibraryExW(binary.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "the manifest that the loader reads";
  const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(image, found)));
  // Copied with an explicit size, because a resource has no terminating zero and its memory goes
  // away when the library is freed.
  const std::string manifest(bytes, ::SizeofResource(image, found));
  ::FreeLibrary(image);
  for (const char* setting : {">true</longPathAware>", ">UTF-8</activeCodePage>",
                              "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "level=\"asInvoker\""}) {
    EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
  }
}

TEST(WindowsUser, NamesATextureThatAnotherProgramHoldsAsInUse) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  WriteImage(dir, "textures/wall.tga");
  dir.Write("textures/wall.wal", "old");
  // Sharing for reading only: as long as this handle is open, Windows refuses others to write,
  // delete or replace the file.
  const HANDLE held = ::CreateFileW(testing::PathOf(dir / "textures/wall.wal").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const testing::BinaryRun run = testing::RunBinary({"-PAL", "q2", "-F", "textures", "-R"}, dir.path());
  ::CloseHandle(held);
  EXPECT_NE(run.output.find("textures/wall.tga: unable to write! textures/wall.wal is in use by another program\n"),
            std::string::npos)
      << run.output;
  // The failed replacement must leave the earlier texture whole.
  EXPECT_EQ(dir.Read("textures/wall.wal"), "old");
}

// A file named without a folder lies in the current folder, and is replaced
// there as one named with its folder, whatever way its path is written.
TEST(WindowsUser, ReplacesATableAndAPageHoweverTheirPathsAreWritten) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  WriteImage(dir, "textures/wall.tga");
  dir.MakeFolder("sub");
  const std::string drive = dir.path().substr(0, 2);
  const std::string small(1000, 'x');
  const std::string olderRule(16 << 20, '\0');  // of table size, but not the palette's colours
  const struct {
    std::string table;   // as given
    std::string stored;  // where it lies in the test's folder
    std::string old;
    std::vector<std::string> options;
    std::string input;
  } cases[] = {
      {"t.dat", "t.dat", small, {}, "y"},
      {"t.dat", "t.dat", small, {}, "a"},
      {"t.dat", "t.dat", small, {"-R"}, ""},
      {"t.dat", "t.dat", olderRule, {"-R"}, ""},
      {"sub/t.dat", "sub/t.dat", small, {}, "y"},
      {".\\t.dat", "t.dat", olderRule, {"-R"}, ""},
      {drive + "t.dat", "t.dat", small, {"-R"}, ""},
      {Backslashed(dir / "sub/t.dat"), "sub/t.dat", small, {"-R"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + " " + c.input);
    const std::string& stored = c.stored;
    dir.Write(stored, c.old);
    std::vector<std::string> arguments = {"-PAL", "q2", "-F", "textures", "-LU", c.table};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const testing::BinaryRun run = testing::RunBinary(arguments, dir.path(), c.input);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Writing conversion table...\n"), std::string::npos) << run.output;
    const std::string table = dir.Read(stored);
    EXPECT_EQ(table.size(), std::size_t{16} << 20);
    EXPECT_NE(table, olderRule);
  }
  for (const std::string page : {"page.html", "sub/page.html"}) {
    SCOPED_TRACE(page);
    for (int run = 0; run < 2; ++run) {
      const testing::BinaryRun second =
          testing::RunBinary({"-PAL", "q2", "-F", "textures", "-R", "-PV", page}, dir.path());
      EXPECT_EQ(second.status, 0) << second.output;
      EXPECT_EQ(second.output.find("unable to write"), std::string::npos) << second.output;
    }
    EXPECT_NE(dir.Read(page).find("wall"), std::string::npos);
  }
}

// A held table and a held page are waited for and then named, as a held texture is.
TEST(WindowsUser, NamesATableAndAPageThatAnotherProgramHoldsAsInUse) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  WriteImage(dir, "textures/wall.tga");
  std::vector<HANDLE> held;
  for (const char* name : {"t.dat", "page.html"}) {
    dir.Write(name, "old");
    held.push_back(::CreateFileW(testing::PathOf(dir / name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
  }
  const testing::BinaryRun run =
      testing::RunBinary({"-PAL", "q2", "-F", "textures", "-LU", "t.dat", "-PV", "page.html", "-R"}, dir.path());
  for (const HANDLE handle : held) ::CloseHandle(handle);
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.output.find("Conversion table not written: t.dat is in use by another program\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("page.html: unable to write! page.html is in use by another program\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(dir.Read("t.dat"), "old");
  EXPECT_EQ(dir.Read("page.html"), "old");
}

// The folder is the one Windows opens, and its textures are named from it: read
// from the drive's current folder, without the dot Windows drops, with the
// textures folder in any case, from the drive's root.
TEST(WindowsUser, NamesTexturesFromTheFolderAsWindowsResolvesIt) {
  const ImageLibrary library;
  const TempDir dir;
  WriteGreyPalette(dir);
  WriteImage(dir, "textures/e1u1/brick.tga");
  const std::string drive = dir.path().substr(0, 2);
  for (const std::string& folder :
       {drive + "textures\\e1u1", std::string("textures\\e1u1."), std::string("Textures\\e1u1"),
        Backslashed(dir.path().substr(2) + "textures/e1u1"), std::string("textures/e1u1")}) {
    SCOPED_TRACE(folder);
    std::filesystem::remove(testing::PathOf(dir / "textures/e1u1/brick.wal"));
    const testing::BinaryRun run = testing::RunBinary({"-PAL", "q2", "-F", folder}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("textures/e1u1/brick.wal").substr(0, 11), std::string("e1u1/brick\0", 11)) << run.output;
  }
}

}  // namespace
}  // namespace morvex
