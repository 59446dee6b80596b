// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1251 text: one byte is one character.
#pragma once

#include <string>

namespace zoriven {

// A byte string in the Windows-1251 (Cyrillic) code page. Lengths and positions count bytes.
using Cp1251Text = std::string;

}  // namespace zoriven
