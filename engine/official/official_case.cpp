// SPDX-License-Identifier: GPL-3.0-or-later
// Case mapping of the letters the official rules meet beyond ASCII and the basic Cyrillic block
// (which official_rules.h maps inline): Latin-1, Latin Extended-A, Greek and Cyrillic.
#include "official_rules.h"

namespace zoriven::official {

// Lowers each block by arithmetic: fixed offsets where capitals and small letters lie in two
// separate runs, and parity where they alternate in pairs; anything else comes back unchanged.
char32_t ToLowerRare(char32_t c) {
  if (c < 0x80) return c - 'A' < 26 ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c < 0x180) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // Outside 0x139–0x148 and 0x179–0x17E the capital is even, so 0x100 gives 0x101; inside them
    // it is odd, so 0x139 gives 0x13A.
    return oddUpper ? (c & 1 ? c + 1 : c) : (c & 1 ? c : c + 1);
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
    return c & 1 ? c : c + 1;
  }
  if (c >= 0x4C1 && c <= 0x4CE) return c & 1 ? c + 1 : c;
  if (c == 0x4C0) return 0x4CF;
  return c;
}

char32_t ToUpperRare(char32_t c) {
  if (c < 0x80) return c - 'a' < 26 ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c >= 0x100 && c < 0x180) {
    const char32_t up = c - 1;
    // Raises by trying the code point just below and keeping it only if lowering maps it back to
    // c: 0x101 tries 0x100, which lowers to 0x101, so it gives 0x100.
    return ToLowerRare(up) == c && up != c ? up : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c >= 0x460 && c <= 0x52F) {
    if (c == 0x4CF) return 0x4C0;
    const char32_t up = c - 1;
    return ToLowerRare(up) == c ? up : c;
  }
  return c;
}

}  // namespace zoriven::official
