// SPDX-License-Identifier: GPL-3.0-or-later
// The text the window's benchmarks type into and paste: Uzbek prose from the engine's sample.
#pragma once

#include <cstddef>
#include <string>

namespace zoriven {

// Uzbek prose of `length` UTF-16 units, in Cyrillic or Latin: broken into lines of at most
// `lineWidth` characters, or one paragraph when `lineWidth` is 0.
std::wstring BenchProse(size_t length, bool cyrillic, size_t lineWidth);

}  // namespace zoriven
