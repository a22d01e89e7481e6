// The sidecar parser over any bytes: a sidecar that is read gives values that
// fit their fields and reads back the same when written out again, and a size
// for a picture of 1024 x 512 that divides it by powers of two, or a line; one
// that is not read gives no values and one printable line's worth of text.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "wal/sidecar_size.h"
#include "wal/surface_sidecar.h"

namespace {

bool SameValues(const morvex::SurfaceValues& a, const morvex::SurfaceValues& b) {
  return a.flags == b.flags && a.contents == b.contents && a.value == b.value && a.animation == b.animation &&
         a.width == b.width && a.height == b.height;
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
  if (values.width) key("width", std::to_string(*values.width));
  if (values.height) key("height", std::to_string(*values.height));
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
  Downscale scale;
  std::string problem;
  if (SidecarDownscale(parse.values, 1024, 512, scale, problem)) {
    const std::uint32_t width = 1024 / scale.across;
    const std::uint32_t height = 512 / scale.down;
    if (!std::has_single_bit(scale.across) || !std::has_single_bit(scale.down) || width < 16 || height < 16 ||
        (parse.values.width && *parse.values.width != width) || (parse.values.height && *parse.values.height != height))
      std::abort();
  } else if (problem.empty() || problem.back() != '!') {
    std::abort();
  }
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
