/*
 * Turns the JSON text beside a texture image into optional header values. ReadSurfaceSidecar
 * fetches the bytes and ParseSurfaceSidecar parses them, then hands the value of each known key to
 * ReadFlags, ReadValue or ReadAnimation. Those readers set their output only on success; otherwise
 * they fill in the problem text and return the kind of failure. The first failure ends the parse
 * and drops what was gathered, so a caller gets a full set of values or none. Nothing is kept
 * between calls.
 */
#include "wal/surface_sidecar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/name_suffix.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "wal/texture_names.h"

namespace morvex {
namespace {

using Json = nlohmann::json;

// 1048576 bytes; a file of exactly this size is still accepted.
constexpr std::int64_t kLargestSidecar = std::int64_t{1} << 20;

struct FlagName {
  std::string_view name;
  std::uint32_t bit;
};

// The count must match the rows: a row too few would leave an entry with an empty name and no
// bits, which an empty string in the file would then match.
constexpr std::array<FlagName, 10> kSurfaceFlags = {{
    {"LIGHT", 0x1},
    {"SLICK", 0x2},
    {"SKY", 0x4},
    {"WARP", 0x8},
    {"TRANS33", 0x10},
    {"TRANS66", 0x20},
    {"FLOWING", 0x40},
    {"NODRAW", 0x80},
    {"HINT", 0x100},
    {"SKIP", 0x200},
}};

// The bits between MIST and AREAPORTAL have no name here, but a sidecar can still set them by
// number, since FlagBits accepts any 32-bit value.
constexpr std::array<FlagName, 22> kContentsFlags = {{
    {"SOLID", 0x1},
    {"WINDOW", 0x2},
    {"AUX", 0x4},
    {"LAVA", 0x8},
    {"SLIME", 0x10},
    {"WATER", 0x20},
    {"MIST", 0x40},
    {"AREAPORTAL", 0x8000},
    {"PLAYERCLIP", 0x10000},
    {"MONSTERCLIP", 0x20000},
    {"CURRENT_0", 0x40000},
    {"CURRENT_90", 0x80000},
    {"CURRENT_180", 0x100000},
    {"CURRENT_270", 0x200000},
    {"CURRENT_UP", 0x400000},
    {"CURRENT_DOWN", 0x800000},
    {"ORIGIN", 0x1000000},
    {"MONSTER", 0x2000000},
    {"DEADMONSTER", 0x4000000},
    {"DETAIL", 0x8000000},
    {"TRANSLUCENT", 0x10000000},
    {"LADDER", 0x20000000},
}};

// ASCII only, so that a name means the same under every locale.
bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // The sizes go first: std::equal reads as many characters of b as a has, and would run past the
  // end of a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// The values of the result stay empty, as they must for anything but kRead.
SidecarParse Failure(SidecarResult result, std::string problem) {
  SidecarParse parse;
  parse.result = result;
  parse.problem = std::move(problem);
  return parse;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.append(PrintableName(text)).push_back('"');
  return quoted;
}

// A JSON number that is a whole number, as a 64-bit value: integers as they are,
// a float such as 1.0 or 1e3 when it has no fraction.
enum class Whole { kYes, kNotWhole, kTooLarge };

// Sets `whole` only when it returns kYes, so callers must look at the result before the number.
Whole WholeNumber(const Json& number, std::int64_t& whole) {
  // This test must come before the next one, because the library also counts unsigned numbers as
  // integers. Read as signed, a number above 2^63 - 1 would turn negative.
  if (number.is_number_unsigned()) {
    const auto value = number.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Whole::kTooLarge;
    whole = static_cast<std::int64_t>(value);
    return Whole::kYes;
  }
  if (number.is_number_integer()) {
    whole = number.get<std::int64_t>();
    return Whole::kYes;
  }
  if (!number.is_number_float()) return Whole::kNotWhole;
  const double value = number.get<double>();
  // 2.5 truncates to 2 and is refused, while 1e3 equals its truncation and becomes 1000.
  if (!std::isfinite(value) || std::trunc(value) != value) return Whole::kNotWhole;
  // 2^62 is exact as a double and far outside any field, so the cast below cannot overflow.
  constexpr double kLimit = 4611686018427387904.0;
  // Integers too long for 64 bits also arrive here, since the parser stores them as doubles:
  // 20000000000000000000 is whole but too large.
  if (value >= kLimit || value <= -kLimit) return Whole::kTooLarge;
  whole = static_cast<std::int64_t>(value);
  return Whole::kYes;
}

// One element of "flags" or "contents": a number or a name of the table.
SidecarResult FlagBits(const Json& element, std::string_view key, std::span<const FlagName> names, std::uint32_t& bits,
                       std::string& problem) {
  const std::string field = Quoted(key);
  if (element.is_string()) {
    const auto& name = element.get_ref<const std::string&>();
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const FlagName& flag) { return EqualsCaseBlind(flag.name, name); });
    if (found == names.end()) {
      problem = "unknown name " + Quoted(name) + " in " + field + "!";
      return SidecarResult::kUnknownName;
    }
    bits = found->bit;
    return SidecarResult::kRead;
  }
  std::int64_t whole = 0;
  // Booleans, null and objects are not numbers to the library, so they end up as the wrong kind.
  const Whole kind = element.is_number() ? WholeNumber(element, whole) : Whole::kNotWhole;
  if (kind == Whole::kNotWhole) {
    problem = field + " must be a whole number, a name or a list of them!";
    return SidecarResult::kWrongKind;
  }
  // kTooLarge is tested by itself because `whole` is then still 0 and would pass the range test.
  // The comparison is made in 64 bits, so -1 is refused and does not wrap to 4294967295.
  if (kind == Whole::kTooLarge || whole < 0 || whole > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    problem = field + " is outside 0 to 4294967295!";
    return SidecarResult::kOutOfRange;
  }
  bits = static_cast<std::uint32_t>(whole);
  return SidecarResult::kRead;
}

// Combines the elements of a list with OR, so order and repeats do not matter: ["SKY", 128, "sky"]
// gives 0x4 | 0x80 = 0x84. An empty list gives 0, which counts as a given value and differs from a
// key left out.
SidecarResult ReadFlags(const Json& value, std::string_view key, std::span<const FlagName> names,
                        std::optional<std::uint32_t>& flags, std::string& problem) {
  std::uint32_t all = 0;
  if (value.is_array()) {
    for (const Json& element : value) {
      std::uint32_t bits = 0;
      // A list inside the list is of the wrong kind, like any value other than a number or a name.
      if (element.is_array()) {
        problem = Quoted(key) + " must be a whole number, a name or a list of them!";
        return SidecarResult::kWrongKind;
      }
      if (const SidecarResult result = FlagBits(element, key, names, bits, problem); result != SidecarResult::kRead) {
        return result;
      }
      all |= bits;
    }
  } else if (const SidecarResult result = FlagBits(value, key, names, all, problem); result != SidecarResult::kRead) {
    return result;
  }
  // Reached only when every element was good, so a failure halfway leaves `flags` empty.
  flags = all;
  return SidecarResult::kRead;
}

SidecarResult ReadValue(const Json& value, std::optional<std::int32_t>& out, std::string& problem) {
  std::int64_t whole = 0;
  const Whole kind = value.is_number() ? WholeNumber(value, whole) : Whole::kNotWhole;
  if (kind == Whole::kNotWhole) {
    problem = "\"value\" must be a whole number!";
    return SidecarResult::kWrongKind;
  }
  // As in FlagBits, a number such as 1e30 leaves `whole` at 0, so only its kind shows that it is
  // out of range.
  if (kind == Whole::kTooLarge || whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    problem = "\"value\" is outside -2147483648 to 2147483647!";
    return SidecarResult::kOutOfRange;
  }
  out = static_cast<std::int32_t>(whole);
  return SidecarResult::kRead;
}

SidecarResult ReadAnimation(const Json& value, std::optional<std::string>& out, std::string& problem) {
  // A NUL would end the name in its header field early.
  if (!value.is_string() || value.get_ref<const std::string&>().find('\0') != std::string::npos) {
    problem = "\"animation\" must be a string without NUL characters!";
    return SidecarResult::kWrongKind;
  }
  const auto& name = value.get_ref<const std::string&>();
  // The size is in UTF-8 bytes, not characters: 20 letters of two bytes each take 40 and are
  // refused. Exactly 32 bytes fit, with no NUL after them.
  if (name.size() > kTextureNameSize) {
    problem = "\"animation\" is longer than 32 bytes!";
    return SidecarResult::kNameTooLong;
  }
  // An empty name is accepted and counts as given; PrepareWal then writes a next-frame field of
  // NULs only.
  out = name;
  return SidecarResult::kRead;
}

// Line and column (both from 1, the column in bytes) of byte `position` (from 1).
std::string WhereIs(std::span<const std::uint8_t> bytes, std::size_t position) {
  const std::size_t before = std::min(position == 0 ? 0 : position - 1, bytes.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < before; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(before - lineStart + 1);
}

}  // namespace

std::string SidecarPathFor(std::string_view imagePath) { return ReplaceExtension(imagePath, "wal_json"); }

SidecarParse ParseSurfaceSidecar(std::span<const std::uint8_t> bytes) {
  Json document;
  // The library reports by exceptions; they end here, as results.
  try {
    // The arguments after the range mean no callback, errors thrown as exceptions, and comments
    // skipped. An empty file is a parse error too.
    document = Json::parse(bytes.begin(), bytes.end(), nullptr, true, true);
  } catch (const Json::parse_error& error) {
    return Failure(SidecarResult::kNotJson, "not valid JSON at " + WhereIs(bytes, error.byte) + "!");
  } catch (const Json::exception&) {
    // The one other error of parsing: a number such as 1e999, past any double.
    return Failure(SidecarResult::kNotJson, "not valid JSON: a number is too large!");
  }
  if (!document.is_object()) return Failure(SidecarResult::kNotObject, "not a JSON object!");

  SidecarParse parse;
  SurfaceValues& values = parse.values;
  // The library keeps keys sorted, so with several bad keys the one reported is first by name, not
  // first in the file: "contents" before "flags". Of a key written twice, the last value counts.
  for (const auto& [key, value] : document.items()) {
    if (key == "flags") {
      parse.result = ReadFlags(value, key, kSurfaceFlags, values.flags, parse.problem);
    } else if (key == "contents") {
      parse.result = ReadFlags(value, key, kContentsFlags, values.contents, parse.problem);
    } else if (key == "value") {
      parse.result = ReadValue(value, values.value, parse.problem);
    } else if (key == "animation") {
      parse.result = ReadAnimation(value, values.animation, parse.problem);
    }
    // An unknown key leaves the result at kRead and so passes.
    if (parse.result != SidecarResult::kRead) {
      // Keys read before the bad one may have set their values already.
      parse.values = SurfaceValues();
      return parse;
    }
  }
  return parse;
}

SidecarParse ReadSurfaceSidecar(FileSystem& files, std::string_view sidecarPath) {
  // A default SidecarParse is kRead with nothing set, which is how a missing sidecar is reported.
  if (!files.Find(sidecarPath)) return {};
  std::unique_ptr<File> file;
  std::vector<std::uint8_t> bytes;
  // A file that disappears after the lookup fails here as unreadable and is not taken for a
  // missing one.
  if (files.OpenRead(sidecarPath, file) != OpenStatus::kOpened)
    return Failure(SidecarResult::kUnreadable, "unable to read!");
  // A few hundred bytes in practice: a file this large is not a sidecar.
  if (file->Length() > kLargestSidecar) return Failure(SidecarResult::kUnreadable, "larger than 1 MiB!");
  // The length is tested before this, so that an oversized file is refused without loading it.
  if (!ReadWholeFile(*file, bytes)) return Failure(SidecarResult::kUnreadable, "unable to read!");
  return ParseSurfaceSidecar(bytes);
}

}  // namespace morvex
