// Constants of the command-line converter that its tests rely on.
#pragma once

#include <cstddef>

namespace zoriven::cli {

// Input is read and converted in pieces of this size, so memory stays bounded for any input.
inline constexpr size_t kChunkSize = size_t{1}
                                     << 16;  // small enough for the buffers to stay in cache

inline constexpr char kVersionLine[] = "zoriven 1.0.0\n";

}  // namespace zoriven::cli
