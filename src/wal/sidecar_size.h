#pragma once

#include <cstdint>
#include <string>

#include "wal/mip_levels.h"
#include "wal/surface_sidecar.h"

namespace morvex {

// The scale of a texture whose sidecar gives "width", "height" or both, for a
// picture of `pictureWidth` x `pictureHeight`: each side given must be the
// picture's divided by a power of two, and at least 16; a side given alone
// divides the other by the same power of two, which must leave it at least 16.
// Without either key `scale` is left as it is. False, with `problem` the end of
// the sidecar's line ("\"width\" 300 is not 1024 divided by a power of two!"),
// when a size cannot be made.
[[nodiscard]] bool SidecarDownscale(const SurfaceValues& values, std::int32_t pictureWidth, std::int32_t pictureHeight,
                                    Downscale& scale, std::string& problem);

}  // namespace morvex
