#include "wal/sidecar_size.h"

#include <bit>
#include <optional>
#include <string_view>

namespace morvex {
namespace {

constexpr std::uint32_t kSmallestSide = 16;

// The power of two by which `picture` is divided to give `side`, if there is one.
std::optional<std::uint32_t> Divisor(std::uint32_t picture, std::uint32_t side) {
  if (side == 0 || side > picture || picture % side != 0) return std::nullopt;
  const std::uint32_t divisor = picture / side;
  if (!std::has_single_bit(divisor)) return std::nullopt;
  return divisor;
}

// The key and its value as a line names them: "width" 300.
std::string Given(std::string_view key, std::uint32_t side) {
  std::string given = "\"";
  given.append(key).append("\" ").append(std::to_string(side));
  return given;
}

// The divisor of one side the sidecar gives, or the problem with it.
std::optional<std::uint32_t> SideDivisor(std::string_view key, std::uint32_t side, std::uint32_t picture,
                                         std::string& problem) {
  const std::string given = Given(key, side);
  if (side < kSmallestSide) {
    problem = given + " is below 16!";
    return std::nullopt;
  }
  const std::optional<std::uint32_t> divisor = Divisor(picture, side);
  if (!divisor) problem = given + " is not " + std::to_string(picture) + " divided by a power of two!";
  return divisor;
}

}  // namespace

bool SidecarDownscale(const SurfaceValues& values, std::int32_t pictureWidth, std::int32_t pictureHeight,
                      Downscale& scale, std::string& problem) {
  if (!values.width && !values.height) return true;
  if (pictureWidth <= 0 || pictureHeight <= 0) return false;
  const auto width = static_cast<std::uint32_t>(pictureWidth);
  const auto height = static_cast<std::uint32_t>(pictureHeight);
  std::optional<std::uint32_t> across;
  std::optional<std::uint32_t> down;
  if (values.width && !(across = SideDivisor("width", *values.width, width, problem))) return false;
  if (values.height && !(down = SideDivisor("height", *values.height, height, problem))) return false;
  if (!across) across = down;
  if (!down) down = across;
  // A side given alone: the other side is the picture's by the same divisor.
  const std::string_view given = values.width ? "width" : "height";
  const std::uint32_t side = values.width ? *values.width : *values.height;
  if (width / *across < kSmallestSide || height / *down < kSmallestSide) {
    problem = Given(given, side);
    problem.append(" makes the texture ")
        .append(std::to_string(width / *across))
        .append(" x ")
        .append(std::to_string(height / *down))
        .append(", below 16 a side!");
    return false;
  }
  scale = {*across, *down};
  return true;
}

}  // namespace morvex
