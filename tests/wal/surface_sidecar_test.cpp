/*
 * Feeds sidecar texts to the parser and checks the values, result code, problem text and warnings
 * that come back together in a SidecarParse. Most tests are tables of literal texts turned into
 * byte spans by Bytes and passed straight to ParseSurfaceSidecar. The last two go through
 * ReadSurfaceSidecar and a MemoryFileSystem instead, to cover what can happen before there is any
 * text to parse. A problem makes the whole sidecar fail, whereas a warning leaves it read.
 */
#include "wal/surface_sidecar.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/memory_file_system.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;

// Returns a view, not a copy, so the text must outlive the span. The length comes from the
// string_view: an empty text gives an empty span, and NUL bytes inside a std::string are kept.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Listed flags are OR'd, not added: LIGHT 0x1, WARP 0x8, 16 and trans33, which is 0x10 again, give
// 0x19, where a sum would give 0x29. Names match in any letter case but keys do not, so "Flags"
// leaves the flags unset. The animation of 31 bytes is the longest one accepted.
TEST(SurfaceSidecar, ReadsTheFourKeysInEachOfTheirForms) {
  struct Case {
    std::string_view text;
    // Empty when the key is absent. An empty list is not absent: it gives the value 0.
    std::optional<std::uint32_t> flags, contents;
    std::optional<std::int32_t> value;
    std::optional<std::string> animation;
  } cases[] = {
      {"{}", {}, {}, {}, {}},
      {R"({"flags": 9, "contents": 32, "value": 300})", 9, 32, 300, {}},
      // Names in any letter case, alone or OR'd in a list with numbers.
      {R"({"flags": "light"})", 0x1, {}, {}, {}},
      {R"({"flags": ["Light", "WARP", 16, "trans33"]})", 0x19, {}, {}, {}},
      {R"({"flags": [], "contents": []})", 0, 0, {}, {}},
      {R"({"flags": "SKIP", "contents": ["LADDER", "current_down", "DeadMonster"]})",
       0x200,
       0x20000000 | 0x800000 | 0x4000000,
       {},
       {}},
      {R"({"contents": "AREAPORTAL"})", {}, 0x8000, {}, {}},
      // The names ericw-tools writes: ALPHATEST, and the decimal value of a bit it has no name for.
      {R"({"flags": ["alphatest", "512", "16777216"], "contents": ["2147483648", "0"]})",
       0x2000000 | 0x200 | 0x1000000,
       0x80000000,
       {},
       {}},
      {R"({"flags": "0000000003", "contents": "4294967295"})", 3, 0xFFFFFFFF, {}, {}},
      // The bounds of each field; a whole number written as a float counts.
      {R"({"flags": 4294967295, "contents": 0, "value": -2147483648})", 0xFFFFFFFF, 0, INT32_MIN, {}},
      {R"({"value": 2147483647})", {}, {}, INT32_MAX, {}},
      {R"({"value": 3e2, "flags": 1.0})", 1, {}, 300, {}},
      {R"({"animation": "e1u1/+1glow"})", {}, {}, {}, "e1u1/+1glow"},
      {R"({"animation": ""})", {}, {}, {}, ""},
      {R"({"animation": "0123456789abcdef0123456789abcde"})", {}, {}, {}, "0123456789abcdef0123456789abcde"},
      // The compilers' keys, whatever they hold, unknown ones and comments of both kinds.
      {"// a glowing frame\n{\"width\": 64, \"height\": 32, \"color\": \"red\", /* lit */ \"value\": 5, "
       "\"Flags\": \"nonsense\"}",
       {},
       {},
       5,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SidecarParse parse = ParseSurfaceSidecar(Bytes(c.text));
    // Stops at the first text that fails to parse and prints the parser's own reason, since
    // comparing its values would tell nothing more.
    ASSERT_EQ(parse.result, SidecarResult::kRead) << parse.problem;
    EXPECT_EQ(parse.problem, "");
    EXPECT_EQ(parse.values.flags, c.flags);
    EXPECT_EQ(parse.values.contents, c.contents);
    EXPECT_EQ(parse.values.value, c.value);
    EXPECT_EQ(parse.values.animation, c.animation);
  }
}

// A size is only read here, not judged: a height of 0 parses and must stay distinct from the width
// that was never given. Fitting the size to a picture is left to SidecarDownscale, which refuses
// 0.
TEST(SurfaceSidecar, ReadsTheSizeATextureIsMappedAt) {
  const SidecarParse both = ParseSurfaceSidecar(Bytes(R"({"width": 256, "height": 128.0})"));
  ASSERT_EQ(both.result, SidecarResult::kRead) << both.problem;
  EXPECT_EQ(both.values.width, 256u);
  EXPECT_EQ(both.values.height, 128u);
  const SidecarParse one = ParseSurfaceSidecar(Bytes(R"({"height": 0})"));
  ASSERT_EQ(one.result, SidecarResult::kRead) << one.problem;
  EXPECT_EQ(one.values.width, std::nullopt);
  EXPECT_EQ(one.values.height, 0u);
}

// Lines and columns count from 1 and name the character where parsing stops: in {"flags": 1,} that
// is the closing brace, column 13. A string made of digits alone is taken as a number, so
// "4294967296" is out of range, while "-1", "0x10" and " 512" are unknown names. 1e30 is a whole
// number and so out of range rather than of the wrong kind, and 18446744073709551615 must not wrap
// into the field. Control characters are escaped before they reach a message.
TEST(SurfaceSidecar, SaysWhatIsWrongWithABadOne) {
  struct Case {
    std::string_view text;
    SidecarResult result;
    std::string_view problem;
  } cases[] = {
      {"", SidecarResult::kNotJson, "not valid JSON at line 1, column 1!"},
      {"{\n  \"flags\": LIGHT\n}", SidecarResult::kNotJson, "not valid JSON at line 2, column 12!"},
      {R"({"flags": 1,})", SidecarResult::kNotJson, "not valid JSON at line 1, column 13!"},
      {R"({"flags": 0x10})", SidecarResult::kNotJson, "not valid JSON at line 1, column 12!"},
      {R"({"value": 1e999})", SidecarResult::kNotJson, "not valid JSON: a number is too large!"},
      {"[1, 2]", SidecarResult::kNotObject, "not a JSON object!"},
      {"7", SidecarResult::kNotObject, "not a JSON object!"},
      {R"({"flags": true})", SidecarResult::kWrongKind, R"("flags" must be a whole number, a name or a list of them!)"},
      {R"({"flags": 1.5})", SidecarResult::kWrongKind, R"("flags" must be a whole number, a name or a list of them!)"},
      {R"({"contents": [["LAVA"]]})", SidecarResult::kWrongKind,
       R"("contents" must be a whole number, a name or a list of them!)"},
      {R"({"contents": {"LAVA": 1}})", SidecarResult::kWrongKind,
       R"("contents" must be a whole number, a name or a list of them!)"},
      {R"({"value": "300"})", SidecarResult::kWrongKind, R"("value" must be a whole number!)"},
      {R"({"value": null})", SidecarResult::kWrongKind, R"("value" must be a whole number!)"},
      {R"({"value": 0.5})", SidecarResult::kWrongKind, R"("value" must be a whole number!)"},
      {R"({"animation": 1})", SidecarResult::kWrongKind, R"("animation" must be a string without NUL characters!)"},
      {R"({"animation": "a\u0000b"})", SidecarResult::kWrongKind,
       R"("animation" must be a string without NUL characters!)"},
      {R"({"animation": "0123456789abcdef0123456789abcdef"})", SidecarResult::kNameTooLong,
       R"("animation" is longer than 31 bytes!)"},
      // A surface name is no contents name, and the other way round.
      {R"({"flags": ["LIGHT", "GLOW"]})", SidecarResult::kUnknownName, R"(unknown name "GLOW" in "flags"!)"},
      {R"({"flags": "LAVA"})", SidecarResult::kUnknownName, R"(unknown name "LAVA" in "flags"!)"},
      {R"({"contents": "light"})", SidecarResult::kUnknownName, R"(unknown name "light" in "contents"!)"},
      {R"({"contents": "LAVA "})", SidecarResult::kUnknownName, R"(unknown name "LAVA " in "contents"!)"},
      {R"({"flags": "\u001b[31m"})", SidecarResult::kUnknownName, R"(unknown name "\x1b[31m" in "flags"!)"},
      {R"({"flags": "0x10"})", SidecarResult::kUnknownName, R"(unknown name "0x10" in "flags"!)"},
      {R"({"flags": "-1"})", SidecarResult::kUnknownName, R"(unknown name "-1" in "flags"!)"},
      {R"({"flags": " 512"})", SidecarResult::kUnknownName, R"(unknown name " 512" in "flags"!)"},
      {R"({"contents": [""]})", SidecarResult::kUnknownName, R"(unknown name "" in "contents"!)"},
      {R"({"flags": "4294967296"})", SidecarResult::kOutOfRange, R"("flags" is outside 0 to 4294967295!)"},
      {R"({"contents": "99999999999999999999999"})", SidecarResult::kOutOfRange,
       R"("contents" is outside 0 to 4294967295!)"},
      {R"({"flags": 4294967296})", SidecarResult::kOutOfRange, R"("flags" is outside 0 to 4294967295!)"},
      {R"({"flags": -1})", SidecarResult::kOutOfRange, R"("flags" is outside 0 to 4294967295!)"},
      {R"({"contents": [1, 18446744073709551615]})", SidecarResult::kOutOfRange,
       R"("contents" is outside 0 to 4294967295!)"},
      {R"({"flags": 1e30})", SidecarResult::kOutOfRange, R"("flags" is outside 0 to 4294967295!)"},
      {R"({"value": 2147483648})", SidecarResult::kOutOfRange, R"("value" is outside -2147483648 to 2147483647!)"},
      {R"({"value": -2147483649})", SidecarResult::kOutOfRange, R"("value" is outside -2147483648 to 2147483647!)"},
      {R"({"width": "64"})", SidecarResult::kWrongKind, R"("width" must be a whole number!)"},
      {R"({"height": 64.5})", SidecarResult::kWrongKind, R"("height" must be a whole number!)"},
      {R"({"height": [64]})", SidecarResult::kWrongKind, R"("height" must be a whole number!)"},
      {R"({"width": -64})", SidecarResult::kOutOfRange, R"("width" is outside 0 to 4294967295!)"},
      {R"({"height": 4294967296})", SidecarResult::kOutOfRange, R"("height" is outside 0 to 4294967295!)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SidecarParse parse = ParseSurfaceSidecar(Bytes(c.text));
    EXPECT_EQ(parse.result, c.result);
    EXPECT_EQ(parse.problem, c.problem);
  }
}

// Warnings do not stop the read. A key that differs from a known one by letter case or a missing
// last letter gets a suggestion, "light" gets none. Only the value that counts is checked: the
// unknown name "GLOW" does no harm because a later "flags" replaces it with WARP, 0x8. Keys
// repeated inside a nested object are not reported.
TEST(SurfaceSidecar, WarnsOnceAboutEachKeyNobodyReadsAndEachKeyGivenAgain) {
  struct Case {
    std::string_view text;
    // In the order expected. In the longest case ten keys deserve a line: a, b, c, d, value, e, f
    // and g fill the eight, so h and i become the "2 more keys" of the ninth.
    std::vector<std::string> warnings;
    std::optional<std::uint32_t> flags;
  } cases[] = {
      {R"({"flags": 1, "contents": 2, "value": 3, "animation": "", "width": 64, "height": 64, "color": [1, 2, 3]})",
       {},
       1},
      {R"({"Flags": "LIGHT"})", {R"(unknown key "Flags" ignored; did you mean "flags"?)"}, {}},
      {R"({"flag": 1, "content": "LAVA", "light": 300, "flag": 2})",
       {R"(unknown key "flag" ignored; did you mean "flags"?)",
        R"(unknown key "content" ignored; did you mean "contents"?)", R"(unknown key "light" ignored)"},
       {}},
      // The last one counts, as in ericw-tools; a key given three times is one line.
      {R"({"flags": "GLOW", "value": 1, "flags": 8, "flags": "WARP"})",
       {R"(key "flags" given more than once; the last one counts)"},
       0x8},
      {R"({"\u001b[2J": {"flags": 1, "flags": 2}})", {R"(unknown key "\x1b[2J" ignored)"}, {}},
      // Eight lines at most, and one that counts the rest.
      {R"({"a": 0, "b": 0, "c": 0, "d": 0, "value": 0, "value": 1, "e": 0, "f": 0, "g": 0, "h": 0, "i": 0})",
       {R"(unknown key "a" ignored)", R"(unknown key "b" ignored)", R"(unknown key "c" ignored)",
        R"(unknown key "d" ignored)", R"(key "value" given more than once; the last one counts)",
        R"(unknown key "e" ignored)", R"(unknown key "f" ignored)", R"(unknown key "g" ignored)",
        "2 more keys unknown or given more than once"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SidecarParse parse = ParseSurfaceSidecar(Bytes(c.text));
    ASSERT_EQ(parse.result, SidecarResult::kRead) << parse.problem;
    EXPECT_EQ(parse.warnings, c.warnings);
    EXPECT_EQ(parse.values.flags, c.flags);
  }
}

TEST(SurfaceSidecar, SaysThatOneSavedAsUtf16OrUtf32IsNoUtf8) {
  // {"value": 1} as Notepad's "Unicode", PowerShell's ">" and the other wide encodings save it.
  const auto wide = [](bool bigEndian, std::size_t width, std::string_view mark) {
    std::string bytes(mark);
    // Looping over a string_view leaves out the literal's terminating NUL, which a loop over the
    // array itself would encode as one more character.
    for (const char c : std::string_view(R"({"value": 1})")) {
      std::string unit(width, '\0');
      // The text is plain ASCII, so each character is one byte padded with zeros: "{" becomes 7B
      // 00 in little-endian UTF-16 and 00 00 00 7B in big-endian UTF-32.
      unit[bigEndian ? width - 1 : 0] = c;
      bytes += unit;
    }
    return bytes;
  };
  const std::string utf16 = "saved as UTF-16; save it as UTF-8!";
  const std::string utf32 = "saved as UTF-32; save it as UTF-8!";
  struct Case {
    // Owns its bytes, as wide builds them at run time and they contain NULs. The UTF-32 marks are
    // given with a length of 4 for the same reason: as a C string, FF FE 00 00 would end after two
    // bytes and be the UTF-16 mark. That shared beginning means the longer mark has to be ruled
    // out before UTF-16 is reported. Without a mark, only the position of the zero bytes tells the
    // encodings apart.
    std::string bytes;
    std::string problem;
  } cases[] = {
      {wide(false, 2, "\xFF\xFE"), utf16},
      {wide(true, 2, "\xFE\xFF"), utf16},
      {wide(false, 2, ""), utf16},
      {wide(true, 2, ""), utf16},
      {wide(false, 4, std::string("\xFF\xFE\0\0", 4)), utf32},
      {wide(true, 4, std::string("\0\0\xFE\xFF", 4)), utf32},
      {wide(false, 4, ""), utf32},
      {wide(true, 4, ""), utf32},
      {"\xFF\xFE", utf16},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the NULs and other unprintable bytes, which would garble the trace if
    // written raw.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const SidecarParse parse = ParseSurfaceSidecar(Bytes(c.bytes));
    EXPECT_EQ(parse.result, SidecarResult::kNotUtf8);
    EXPECT_EQ(parse.problem, c.problem);
  }
  // UTF-8, with the byte-order mark that Notepad may write, is read.
  const SidecarParse utf8 = ParseSurfaceSidecar(Bytes("\xEF\xBB\xBF{\"value\": 1}"));
  EXPECT_EQ(utf8.result, SidecarResult::kRead);
  EXPECT_EQ(utf8.values.value, 1);
}

// The value and flags are valid and come before the bad contents, yet they must not survive, or a
// caller could apply half a sidecar.
TEST(SurfaceSidecar, KeepsNoValuesOfABadOne) {
  const SidecarParse parse = ParseSurfaceSidecar(Bytes(R"({"value": 300, "flags": 1, "contents": "GOO"})"));
  EXPECT_EQ(parse.result, SidecarResult::kUnknownName);
  // Each optional is tested for holding something, not for being nonzero, so a leftover 0 would
  // fail too.
  EXPECT_FALSE(parse.values.value || parse.values.flags || parse.values.contents);
}

// Only the last dot of the file name starts an extension, so "wall.final.TGA" keeps "wall.final".
// In "v1.2/png" the only dot belongs to the folder: nothing is replaced and the new extension is
// appended.
TEST(SurfaceSidecar, LiesBesideTheImageWithTheLastExtensionReplaced) {
  EXPECT_EQ(SidecarPathFor("baseq2/textures/e1u1/water.png"), "baseq2/textures/e1u1/water.wal_json");
  EXPECT_EQ(SidecarPathFor("./wall.final.TGA"), "./wall.final.wal_json");
  EXPECT_EQ(SidecarPathFor("v1.2/png"), "v1.2/png.wal_json");
}

TEST(SurfaceSidecar, IsReadThroughTheFileSystem) {
  MemoryFileSystem files;
  files.AddFile("/t/lava.wal_json", R"({"flags": "WARP", "value": 200})");
  files.AddFile("/t/broken.wal_json", R"({"flags": "WARP")");
  files.AddFile("/t/locked.wal_json", "{}");
  // The file exists but refuses to open. The set is given the path in its canonical form.
  files.failOpen.insert(MemoryFileSystem::Canonical("/t/locked.wal_json"));
  files.AddFolder("/t/folder.wal_json");
  // One byte over the limit of 1 MiB (1048576 bytes). The next file is exactly at the limit, so
  // the pair pins down on which side of it reading stops.
  files.AddFile("/t/huge.wal_json", std::vector<std::uint8_t>((std::size_t{1} << 20) + 1, ' '));
  files.AddFile("/t/edge.wal_json", std::vector<std::uint8_t>(std::size_t{1} << 20, ' '));

  const SidecarParse lava = ReadSurfaceSidecar(files, "/t/lava.wal_json");
  EXPECT_EQ(lava.result, SidecarResult::kRead);
  EXPECT_EQ(lava.values.flags, 0x8u);
  EXPECT_EQ(lava.values.value, 200);

  // A missing sidecar is not an error: it reads as one that sets nothing. An existing one that
  // can't be opened is reported, since its values would otherwise be lost without a word.
  const SidecarParse none = ReadSurfaceSidecar(files, "/t/none.wal_json");
  EXPECT_EQ(none.result, SidecarResult::kRead);
  EXPECT_FALSE(none.values.flags || none.values.contents || none.values.value || none.values.animation);

  struct Case {
    const char* path;
    SidecarResult result;
    const char* problem;
  } cases[] = {
      {"/t/broken.wal_json", SidecarResult::kNotJson, "not valid JSON at line 1, column 17!"},
      {"/t/locked.wal_json", SidecarResult::kUnreadable, "unable to read!"},
      {"/t/folder.wal_json", SidecarResult::kUnreadable, "unable to read!"},
      {"/t/huge.wal_json", SidecarResult::kUnreadable, "larger than 1 MiB!"},
      // Exactly 1 MiB is read, and spaces alone are no JSON.
      {"/t/edge.wal_json", SidecarResult::kNotJson, "not valid JSON at line 1, column 1048577!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SidecarParse parse = ReadSurfaceSidecar(files, c.path);
    EXPECT_EQ(parse.result, c.result);
    EXPECT_EQ(parse.problem, c.problem);
  }
}

TEST(SurfaceSidecar, ReportsAFileCutShortWhileReading) {
  MemoryFileSystem files;
  files.AddFile("/t/x.wal_json", R"({"value": 1})");
  // The text has 12 bytes, so the read breaks off partway. The result must be a read error:
  // parsing the first bytes would blame the JSON for what the disk did.
  files.readBudget = 4;
  const SidecarParse parse = ReadSurfaceSidecar(files, "/t/x.wal_json");
  EXPECT_EQ(parse.result, SidecarResult::kUnreadable);
  EXPECT_EQ(parse.problem, "unable to read!");
}

}  // namespace
}  // namespace morvex
