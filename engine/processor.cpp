// SPDX-License-Identifier: GPL-3.0-or-later
// The public entry to the vector width setting (zoriven/engine/processor.h).
#include "zoriven/engine/processor.h"

#include "simd/kernels.h"

namespace zoriven {

const char* SimdSettingProblem() { return SimdProblem().c_str(); }

}  // namespace zoriven
