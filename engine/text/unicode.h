// SPDX-License-Identifier: GPL-3.0-or-later
// The Unicode encodings' own pieces: one UTF-8 and one UTF-16 codec for every reader and writer
// of the engine, the window and the command line.
#pragma once

#include <cstddef>

namespace zoriven {

// Writes the UTF-8 form of a code point, up to four bytes (a lone surrogate in the three-byte
// form of its value); returns the end.
inline char* PutUtf8(char32_t ch, char* w) {
  if (ch < 0x80) {
    *w++ = static_cast<char>(ch);
  } else if (ch < 0x800) {
    *w++ = static_cast<char>(0xC0 | (ch >> 6));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (ch >> 12));
    *w++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (ch >> 18));
    *w++ = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  }
  return w;
}

// Whether the three-byte form of a surrogate's value is read as that surrogate: only where text
// carries unpaired surrogates on purpose (Windows file names, see PutUtf8); UTF-8 text has none.
enum class Utf8Surrogates { kInvalid, kAllowed };

// Decodes one UTF-8 sequence from p[0, avail): its length, 0 if it is a valid but incomplete
// start, -1 if invalid (overlong forms, surrogates unless allowed, values past U+10FFFF, stray or
// missing continuation bytes).
inline int DecodeUtf8Sequence(const unsigned char* p, size_t avail, char32_t& ch,
                              Utf8Surrogates surrogates = Utf8Surrogates::kInvalid) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  int size;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead < 0xC2) return -1;          // continuation byte or overlong two-byte form
  if (lead < 0xE0) {
    size = 2;
    ch = lead & 0x1F;
  } else if (lead < 0xF0) {
    size = 3;
    ch = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;                                            // overlong
    if (lead == 0xED && surrogates == Utf8Surrogates::kInvalid) hi = 0x9F;  // surrogates
  } else if (lead < 0xF5) {
    size = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k < size; ++k) {
    if (static_cast<size_t>(k) >= avail) return 0;
    const unsigned char b = p[k];
    if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return -1;
    ch = (ch << 6) | (b & 0x3F);
  }
  return size;
}

// The character that starts at s[i] of a UTF-16 text; `i` is left at its last unit. A surrogate
// pair is one character, an unpaired surrogate is taken as it is.
template <class Unit>
char32_t Utf16At(const Unit* s, size_t n, size_t& i) {
  const char32_t ch = static_cast<char16_t>(s[i]);
  if (ch < 0xD800 || ch >= 0xDC00 || i + 1 >= n) return ch;
  const char32_t low = static_cast<char16_t>(s[i + 1]);
  if (low < 0xDC00 || low >= 0xE000) return ch;
  ++i;
  return 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
}

// Writes a character as UTF-16, a surrogate pair past U+FFFF; returns the end.
template <class Unit>
Unit* PutUtf16(char32_t ch, Unit* w) {
  if (ch >= 0x10000) {
    *w++ = static_cast<Unit>(0xD800 + ((ch - 0x10000) >> 10));
    *w++ = static_cast<Unit>(0xDC00 + ((ch - 0x10000) & 0x3FF));
  } else {
    *w++ = static_cast<Unit>(ch);
  }
  return w;
}

// Decodes the sequence at p[0] of UTF-8 that PutUtf8 wrote (each sequence whole: valid, or a
// lone surrogate in the three-byte form of its value), for reading back the engine's own output;
// returns its length. Text from outside is read with DecodeUtf8Sequence.
inline int DecodeWrittenUtf8(const unsigned char* p, char32_t& ch) {
  const unsigned char lead = p[0];
  const int size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  ch = size == 1 ? lead : lead & (0x7F >> size);
  for (int k = 1; k < size; ++k) ch = (ch << 6) | (p[k] & 0x3F);
  return size;
}

}  // namespace zoriven
