// The sidecar parser over any bytes: a sidecar that is read gives values that
// fit their fields and reads back the same when written out again; one that is
// not gives no values and one printable line's worth of text.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "wal/surface_sidecar.h"

namespace {

bool SameValues(const morvex::SurfaceValues& a, const morvex::SurfaceValues& b) {
  return a.flags == b.flags && a.contents == b.contents && a.value == b.value && a.animation == b.animation;
}

// The values as a sidecar of numbers; the name is written as it came, so only
// names that need no escaping in JSON are tried.
std::string AsJson(const morvex::SurfaceValues& values) {
  std::string text = "{";
  const auto key = [&](const char* name, const std::string& value) {
    if (text.size() > 1) text += ", ";
    text.append("\"").append(name).append("\": ").append(value);
  };
  if (values.flags) key("flags", std::to_string(*values.flags));
  if (values.contents) key("contents", std::to_string(*values.contents));
  if (values.value) key("value", std::to_string(*values.value));
  if (values.animation) key("animation", "\"" + *values.animation + "\"");
  return text + "}";
}

bool NeedsEscaping(const std::string& name) {
  for (const char c : name) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 32) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvex;
  const SidecarParse parse = ParseSurfaceSidecar(std::span<const std::uint8_t>(data, size));
  if (parse.result != SidecarResult::kRead) {
    if (!SameValues(parse.values, SurfaceValues())) std::abort();
    if (parse.problem.empty() || parse.problem.back() != '!') std::abort();
    for (const char c : parse.problem) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) std::abort();
    }
    return 0;
  }
  if (!parse.problem.empty()) std::abort();
  if (parse.values.animation) {
    if (parse.values.animation->size() > 32 || parse.values.animation->find('\0') != std::string::npos) std::abort();
    if (NeedsEscaping(*parse.values.animation)) return 0;
  }
  const std::string again = AsJson(parse.values);
  const SidecarParse reread = ParseSurfaceSidecar(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
  if (reread.result != SidecarResult::kRead || !SameValues(reread.values, parse.values)) std::abort();
  return 0;
}
