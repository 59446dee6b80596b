// SPDX-License-Identifier: GPL-3.0-or-later
// What the processor must have for this build to run, and the setting that forces a vector
// width: what a program checks before it converts.
#pragma once

namespace zoriven {

// Whether the processor has the instructions this build is compiled for: SSE2 on 32-bit x86,
// where it is not a given; always true elsewhere. The wider vector paths are chosen at run time.
bool ProcessorRunsThisBuild();

inline constexpr char kProcessorTooOld[] =
    "zoriven needs a processor with SSE2 (Pentium 4, Athlon 64 or later).";

// "" when the environment variable ZORIVEN_SIMD (which forces a vector width, for tests and
// measurements) is unset, empty or names a width; otherwise what is wrong with it, for a program
// to report. The engine then converts at the widest width the processor has.
const char* SimdSettingProblem();

}  // namespace zoriven
