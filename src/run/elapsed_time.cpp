/*
 * Rounds a duration to a 32-bit count of seconds, then takes days, hours and minutes out of that
 * one running remainder, largest unit first: 90061 gives "1D 1h 1m 1s".
 */
#include "run/elapsed_time.h"

#include <cmath>
#include <cstdint>

namespace morvex {
namespace {

constexpr double kLargestCount = 4294967295.0;

std::uint32_t WholeSeconds(double seconds) {
  const double magnitude = std::fabs(seconds);
  // Written as a negation so that NaN lands here too. Below this limit even a round up, as from
  // 4294967294.7, still fits the cast.
  if (!(magnitude < kLargestCount)) return std::isnan(magnitude) ? 0 : UINT32_MAX;
  double whole = std::floor(magnitude);
  const double fraction = magnitude - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::uint32_t>(whole);
}

void AppendPart(std::string& text, std::uint32_t& t, std::uint32_t unit, const char* suffix) {
  if (t < unit) return;
  text.append(std::to_string(t / unit)).append(suffix);
  t %= unit;
}

}  // namespace

std::string FormatElapsedTime(double seconds) {
  std::uint32_t t = WholeSeconds(seconds);
  std::string text;
  AppendPart(text, t, 86400, "D ");
  AppendPart(text, t, 3600, "h ");
  AppendPart(text, t, 60, "m ");
  text.append(std::to_string(t)).append("s");
  return text;
}

}  // namespace morvex
