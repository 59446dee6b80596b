// SPDX-License-Identifier: GPL-3.0-or-later
// What the processor must have for this build to run.
#pragma once

namespace zoriven {

// Whether the processor has the instructions this build is compiled for: SSE2 on 32-bit x86,
// where it is not a given; always true elsewhere. The wider vector paths are chosen at run time.
bool ProcessorRunsThisBuild();

inline constexpr char kProcessorTooOld[] =
    "zoriven needs a processor with SSE2 (Pentium 4, Athlon 64 or later).";

}  // namespace zoriven
