#include "wal/surface_sidecar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/name_suffix.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "wal/surface_flag_names.h"
#include "wal/texture_names.h"

namespace morvex {
namespace {

using Json = nlohmann::json;

// 1048576 bytes; a file of exactly this size is still accepted.
constexpr std::int64_t kLargestSidecar = std::int64_t{1} << 20;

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

// A string of decimal digits alone, as its value.
Whole DigitString(std::string_view text, std::int64_t& whole) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return Whole::kNotWhole;
  }
  constexpr std::int64_t kPastAnyField = std::int64_t{1} << 40;
  whole = 0;
  for (const char digit : text) {
    whole = whole * 10 + (digit - '0');
    if (whole >= kPastAnyField) return Whole::kTooLarge;
  }
  return Whole::kYes;
}

// One element of "flags" or "contents": a number or a name of the table.
SidecarResult FlagBits(const Json& element, std::string_view key, std::span<const FlagName> names, std::uint32_t& bits,
                       std::string& problem) {
  const std::string field = Quoted(key);
  std::int64_t whole = 0;
  Whole kind = Whole::kNotWhole;
  if (element.is_string()) {
    const auto& name = element.get_ref<const std::string&>();
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const FlagName& flag) { return EqualsAsciiCaseBlind(flag.name, name); });
    if (found != names.end()) {
      bits = found->bit;
      return SidecarResult::kRead;
    }
    // ericw-tools names the bits it has no word for by their decimal value ("512").
    kind = DigitString(name, whole);
    if (kind == Whole::kNotWhole) {
      problem = "unknown name " + Quoted(name) + " in " + field + "!";
      return SidecarResult::kUnknownName;
    }
  } else if (element.is_number()) {
    kind = WholeNumber(element, whole);
  }
  if (kind == Whole::kNotWhole) {
    problem = field + " must be a whole number, a name or a list of them!";
    return SidecarResult::kWrongKind;
  }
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

// "width" or "height": a whole number of 32 bits.
SidecarResult ReadSide(const Json& value, std::string_view key, std::optional<std::uint32_t>& out,
                       std::string& problem) {
  std::int64_t whole = 0;
  const Whole kind = value.is_number() ? WholeNumber(value, whole) : Whole::kNotWhole;
  if (kind == Whole::kNotWhole) {
    problem = Quoted(key) + " must be a whole number!";
    return SidecarResult::kWrongKind;
  }
  if (kind == Whole::kTooLarge || whole < 0 || whole > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    problem = Quoted(key) + " is outside 0 to 4294967295!";
    return SidecarResult::kOutOfRange;
  }
  out = static_cast<std::uint32_t>(whole);
  return SidecarResult::kRead;
}

SidecarResult ReadAnimation(const Json& value, std::optional<std::string>& out, std::string& problem) {
  // A NUL would end the name in its header field early.
  if (!value.is_string() || value.get_ref<const std::string&>().find('\0') != std::string::npos) {
    problem = "\"animation\" must be a string without NUL characters!";
    return SidecarResult::kWrongKind;
  }
  const auto& name = value.get_ref<const std::string&>();
  if (name.size() > kLongestTextureName) {
    problem = "\"animation\" is longer than 31 bytes!";
    return SidecarResult::kNameTooLong;
  }
  out = name;
  return SidecarResult::kRead;
}

// The keys a sidecar may hold: the six read here and the one that only the map
// compilers read, which is not ours to judge.
constexpr std::array<std::string_view, 7> kKnownKeys = {"flags", "contents", "value", "animation",
                                                        "width", "height",   "color"};

bool IsKnownKey(std::string_view key) {
  return std::find(kKnownKeys.begin(), kKnownKeys.end(), key) != kKnownKeys.end();
}

// The known key that `key` most likely meant: the same in another letter case,
// or with an "s" too many or too few.
std::optional<std::string_view> MeantKey(std::string_view key) {
  for (const std::string_view known : kKnownKeys) {
    if (EqualsAsciiCaseBlind(key, known) || EqualsAsciiCaseBlind(std::string(key) + "s", known) ||
        EqualsAsciiCaseBlind(key, std::string(known) + "s")) {
      return known;
    }
  }
  return std::nullopt;
}

// One line for each key that nobody reads and for each key given more than
// once, in the order the file first gives them; past a few, one line counts the
// rest, so that a file of many keys cannot flood the console.
std::vector<std::string> KeyWarnings(const std::vector<std::string>& keys) {
  constexpr std::size_t kMostLines = 8;
  std::vector<std::string> warnings;
  std::size_t unsaid = 0;
  std::set<std::string_view> seen;
  std::set<std::string_view> repeated;
  for (const std::string& key : keys) {
    const bool first = seen.insert(key).second;
    std::string line;
    if (!IsKnownKey(key)) {
      if (!first) continue;
      line = "unknown key " + Quoted(key) + " ignored";
      if (const auto meant = MeantKey(key)) line.append("; did you mean ").append(Quoted(*meant)).append("?");
    } else if (!first && repeated.insert(key).second) {
      line = "key " + Quoted(key) + " given more than once; the last one counts";
    } else {
      continue;
    }
    if (warnings.size() < kMostLines) {
      warnings.push_back(std::move(line));
    } else {
      ++unsaid;
    }
  }
  if (unsaid != 0) warnings.push_back(std::to_string(unsaid) + " more keys unknown or given more than once");
  return warnings;
}

// "UTF-16" or "UTF-32" for a sidecar saved in either, as some editors and
// shells save text: by its byte-order mark, or by the zero bytes among its first
// characters, which JSON in UTF-8 never has.
std::optional<std::string_view> WideEncoding(std::span<const std::uint8_t> bytes) {
  const auto zero = [&](std::size_t i) { return i < bytes.size() && bytes[i] == 0; };
  const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  if (startsWith({0xFF, 0xFE, 0, 0}) || startsWith({0, 0, 0xFE, 0xFF})) return "UTF-32";
  if (startsWith({0xFF, 0xFE}) || startsWith({0xFE, 0xFF})) return "UTF-16";
  if (bytes.size() >= 4 && zero(1) && zero(2) && (zero(0) != zero(3))) return "UTF-32";
  if (bytes.size() >= 2 && zero(0) != zero(1)) return "UTF-16";
  return std::nullopt;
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
  if (const auto encoding = WideEncoding(bytes)) {
    return Failure(SidecarResult::kNotUtf8, "saved as " + std::string(*encoding) + "; save it as UTF-8!");
  }
  Json document;
  // The object keeps one value a key, the last; the file's own keys, in its
  // order and each time given, are noted as they are read.
  std::vector<std::string> keys;
  const Json::parser_callback_t noteKeys = [&keys](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1) keys.push_back(parsed.get<std::string>());
    return true;
  };
  // The library reports by exceptions; they end here, as results.
  try {
    document = Json::parse(bytes.begin(), bytes.end(), noteKeys, true, true);
  } catch (const Json::parse_error& error) {
    return Failure(SidecarResult::kNotJson, "not valid JSON at " + WhereIs(bytes, error.byte) + "!");
  } catch (const Json::exception&) {
    // The one other error of parsing: a number such as 1e999, past any double.
    return Failure(SidecarResult::kNotJson, "not valid JSON: a number is too large!");
  }
  if (!document.is_object()) return Failure(SidecarResult::kNotObject, "not a JSON object!");

  SidecarParse parse;
  SurfaceValues& values = parse.values;
  for (const auto& [key, value] : document.items()) {
    if (key == "flags") {
      parse.result = ReadFlags(value, key, kSurfaceFlagNames, values.flags, parse.problem);
    } else if (key == "contents") {
      parse.result = ReadFlags(value, key, kContentsNames, values.contents, parse.problem);
    } else if (key == "value") {
      parse.result = ReadValue(value, values.value, parse.problem);
    } else if (key == "animation") {
      parse.result = ReadAnimation(value, values.animation, parse.problem);
    } else if (key == "width") {
      parse.result = ReadSide(value, key, values.width, parse.problem);
    } else if (key == "height") {
      parse.result = ReadSide(value, key, values.height, parse.problem);
    }
    if (parse.result != SidecarResult::kRead) {
      parse.values = SurfaceValues();
      return parse;
    }
  }
  parse.warnings = KeyWarnings(keys);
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
