// SPDX-License-Identifier: GPL-3.0-or-later
// Realistic Uzbek text of any length, for benchmarks and large tests.
#pragma once

#include <cstddef>
#include <string>

#include "text/cp1251_text.h"

namespace zoriven {

// Uzbek prose in Latin letters (ASCII): words with the digraphs, o' and g', capitals at the
// start of sentences, punctuation, and a CR LF line break every dozen words or so. The same
// length always gives the same text.
std::string UzbekLatinSample(size_t bytes);

// The same prose in Cyrillic letters, Windows-1251.
Cp1251Text UzbekCyrillicSample(size_t bytes);

}  // namespace zoriven
