// SPDX-License-Identifier: GPL-3.0-or-later
// Case mapping of the letters that the official rules meet: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic. Inline, since both directions ask it for nearly every letter beyond ASCII
// and the basic Cyrillic block (қ ғ ҳ ў among them).
#pragma once

namespace zoriven::official {

inline char32_t ToLowerRare(char32_t c) {
  if (c < 0x80) return c - 'A' < 26 ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c < 0x180) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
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

inline char32_t ToUpperRare(char32_t c) {
  if (c < 0x80) return c - 'a' < 26 ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c >= 0x100 && c < 0x180) {
    const char32_t up = c - 1;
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

// Case of the letters that have one: ASCII and the basic Cyrillic letters first, the rest
// (Latin-1, Latin Extended-A, Greek and the other Cyrillic letters) after them.
inline char32_t ToLower(char32_t c) {
  if (c < 0x80) return c - 'A' < 26 ? c + 0x20 : c;
  if (c - 0x410 < 0x20) return c + 0x20;
  if (c - 0x430 < 0x20) return c;
  return ToLowerRare(c);
}
inline char32_t ToUpper(char32_t c) {
  if (c < 0x80) return c - 'a' < 26 ? c - 0x20 : c;
  if (c - 0x430 < 0x20) return c - 0x20;
  if (c - 0x410 < 0x20) return c;
  return ToUpperRare(c);
}
inline bool IsUpper(char32_t c) { return ToLower(c) != c; }

}  // namespace zoriven::official
