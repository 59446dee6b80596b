// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode text to Windows-1251 and back, for the window (UTF-16) and the command line (UTF-8).
//
// The edge's code page is Windows-1251 with eight rarely used bytes given to қ ғ ҳ Қ Ғ Ҳ ʻ ʼ
// (edge_code_page.h); text that came through the edge converts by the rule sets for Unicode text
// (ForUnicodeText). The code page cannot hold every character (Ќ, "‐", emoji...). Rather than
// losing such a character, it is stood in for by the byte 0x98, which the code page leaves
// unassigned: no rule tests or produces it, so each stand-in passes through a conversion pass
// alone and in order. The originals are kept aside and put back, in order, when the result is
// turned into Unicode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "cp1251_text.h"
#include "unicode.h"

namespace zoriven {

inline constexpr char kStandIn = '\x98';

// The characters of the bytes 0x80 to 0xFF in the edge's code page (Windows' code page 1251 but
// for the eight bytes of edge_code_page.h).
extern const std::array<char16_t, 128> kCp1251HighHalf;

// The Windows-1251 byte of each character below U+0800 (ASCII, the Latin-1 signs, Cyrillic:
// everything that UTF-8 writes in one or two bytes), or the stand-in where the code page has none.
inline constexpr char32_t kLowChars = 0x800;
extern const std::array<char, kLowChars> kCp1251OfLowChar;

// The character of a Windows-1251 byte; the stand-in byte has none and gives U+0098.
inline char32_t Cp1251ToUnicode(uint8_t byte) {
  return byte < 0x80 ? byte : kCp1251HighHalf[byte - 0x80];
}
// The Windows-1251 byte of a character, or -1 if the code page has none.
int UnicodeToCp1251(char32_t ch);

// A text in Windows-1251 with the originals of its stand-ins, in order.
struct EdgeText {
  Cp1251Text text;
  std::vector<char32_t> foreign;
};

// UTF-16 (wchar_t on Windows, char16_t elsewhere) to Windows-1251. A surrogate pair is one
// character; an unpaired surrogate is kept as it is.
template <class Unit>
void FromUtf16(std::basic_string_view<Unit> s, EdgeText& into) {
  static_assert(sizeof(Unit) == 2, "UTF-16 code units");
  into.foreign.clear();
  into.text.resize(s.size());  // one byte per code unit at most
  char* w = into.text.data();
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(s[i]);
    if (unit < kLowChars && kCp1251OfLowChar[unit] != kStandIn) {  // ASCII, Latin-1 signs, Cyrillic
      *w++ = kCp1251OfLowChar[unit];
      continue;
    }
    const char32_t ch = Utf16At(s.data(), s.size(), i);
    const int byte = UnicodeToCp1251(ch);
    if (byte >= 0) {
      *w++ = static_cast<char>(byte);
    } else {
      *w++ = kStandIn;
      into.foreign.push_back(ch);
    }
  }
  into.text.resize(static_cast<size_t>(w - into.text.data()));
}

// Windows-1251 to UTF-16, putting back the originals of the stand-ins. A text that holds the
// stand-ins more than once over (two conversions appended) takes the originals round again.
template <class Unit>
void ToUtf16(std::string_view text, const std::vector<char32_t>& foreign,
             std::basic_string<Unit>& into) {
  static_assert(sizeof(Unit) == 2, "UTF-16 code units");
  into.resize(2 * text.size());  // a stand-in may become a surrogate pair
  Unit* w = into.data();
  size_t next = 0;
  for (char c : text) {
    char32_t ch = Cp1251ToUnicode(static_cast<uint8_t>(c));
    if (c == kStandIn && !foreign.empty()) {
      ch = foreign[next];
      next = next + 1 == foreign.size() ? 0 : next + 1;
    }
    w = PutUtf16(ch, w);
  }
  into.resize(static_cast<size_t>(w - into.data()));
}

// Decodes UTF-8 that arrives in pieces into Windows-1251 with stand-ins; the originals of the
// stand-ins are appended to `foreign`. Invalid UTF-8 (overlong forms, surrogates, values past
// U+10FFFF, stray or missing continuation bytes) is an error with the offset of its first byte.
class Utf8Decoder {
 public:
  // Decodes a piece, appending to `out`; false on invalid UTF-8.
  bool Decode(std::string_view piece, Cp1251Text& out, std::deque<char32_t>& foreign);
  // The same, writing at `w`, which has room for DecodeRoom(piece.size()) bytes, and advancing
  // it past what was written (also on invalid UTF-8).
  bool Decode(std::string_view piece, char*& w, std::deque<char32_t>& foreign);
  // One byte for each sequence at most, and one for a sequence that the last piece began.
  static constexpr size_t DecodeRoom(size_t pieceSize) { return pieceSize + 1; }
  // Ends the text; false if it stops inside a sequence.
  bool Finish();
  // Offset from the start of the text of the invalid sequence's first byte.
  uint64_t ErrorOffset() const { return errorOffset_; }

 private:
  static char* Emit(char32_t ch, char* w, std::deque<char32_t>& foreign);
  unsigned char pending_[4]{};
  size_t pendingSize_ = 0;
  uint64_t offset_ = 0;  // offset of the first byte not yet consumed (pending bytes included)
  uint64_t errorOffset_ = 0;
};

// Appends the UTF-8 form of a Windows-1251 text, taking the stand-ins' originals from the front
// of `foreign`.
void AppendUtf8(std::string_view text, std::deque<char32_t>& foreign, std::string& out);
// The same, writing at `w`, which has room for EncodeRoom(text.size()) bytes; returns the end.
char* EncodeUtf8(std::string_view text, std::deque<char32_t>& foreign, char* w);
// A byte of the code page takes up to three bytes of UTF-8, a stand-in's original up to four.
inline constexpr size_t EncodeRoom(size_t textSize) { return 4 * textSize; }

}  // namespace zoriven
