// SPDX-License-Identifier: GPL-3.0-or-later
// The exception table of the official rules, Latin to Cyrillic: what no rule can know (ь, ц, э
// in loanwords) for words and their beginnings, with an index that turns most words away from
// one bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoriven::official {

// A Latin word one byte a character ("narrow"): ASCII characters as themselves, the apostrophes
// ʻ ʼ ‘ ’ as kNarrowApostrophe to kNarrowApostrophe + 3, any other character as kNarrowOther.
inline constexpr unsigned char kNarrowApostrophe = 0x80;
inline constexpr unsigned char kNarrowOther = 0xFF;
inline unsigned char NarrowOf(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c == 0x2BB || c == 0x2BC || c == 0x2018 || c == 0x2019) return kNarrowApostrophe;
  return kNarrowOther;
}

// The index of each narrow byte's small form among the 28 characters that the first-four bitmap
// knows: the apostrophe (every form), a to z, and the end of the word (kStartEnd); kStartNone
// for any other.
inline constexpr int kStartEnd = 27;
inline constexpr unsigned char kStartNone = 0xFF;
struct StartCodes {
  unsigned char code[256];
  constexpr StartCodes() : code{} {
    for (int b = 0; b < 256; ++b) {
      code[b] = b >= 'a' && b <= 'z'                                ? b - 'a' + 1
                : b >= 'A' && b <= 'Z'                              ? b - 'A' + 1
                : b == '\'' || b == '`' || (b >= 0x80 && b <= 0x83) ? 0
                                                                    : kStartNone;
    }
  }
};
inline constexpr StartCodes kStartCodes;
inline constexpr size_t kStartLength = 4;

// The bit of a word's beginning, its first four characters or all of them and the word's end,
// or -1 when one of them is neither a letter a to z nor an apostrophe. narrow(k) is the narrow
// byte of the word's k-th character. Without branches: where a word ends among its first four
// characters is anyone's guess.
template <class Narrow>
inline int StartBit(Narrow narrow, size_t n) {
  int bit = 0;
  bool none = false;
  for (size_t k = 0; k < kStartLength; ++k) {
    const int code = k < n ? kStartCodes.code[narrow(k)] : kStartEnd;
    none |= code == kStartNone;
    bit = k <= n ? bit * 28 + code : bit;
  }
  return none ? -1 : bit;
}

// One entry of the exception table: a word's beginning in Latin letters (small, the apostrophe
// written "'"), its Cyrillic spelling, and whether it stands only for the whole word.
struct Exception {
  std::string_view latin;
  std::string_view cyrillic;
  bool wholeWord;
};

class ExceptionTable {
 public:
  // The table's text has one entry a line: "latin<TAB>cyrillic" for a beginning of words,
  // "latin<TAB>cyrillic<TAB>=" for a whole word, sorted by the Latin form.
  explicit ExceptionTable(std::string text);
  ~ExceptionTable();
  ExceptionTable(const ExceptionTable&) = delete;
  ExceptionTable& operator=(const ExceptionTable&) = delete;

  // The table compiled into the program.
  static const ExceptionTable& BuiltIn();

  const std::vector<Exception>& Entries() const { return entries_; }

  // Whether a word whose beginning gives StartBit `bit` may have an entry.
  bool MayBegin(int bit) const {
    if (shortPrefix_) return true;
    if (bit < 0) return false;
    const uint32_t slot = StartSlot(bit);
    return ((starts_[slot / 64] >> (slot % 64)) & 1) != 0;
  }

  // Converts the Latin word w[0, n) (Char: char32_t, or unsigned char for ASCII bytes) by its
  // longest entry and the rules for the rest, capitalised as the word is; false (nothing
  // written) if no entry applies.
  template <class Char>
  bool Convert(const Char* w, size_t n, char*& out) const;

 private:
  static uint32_t StartSlot(int bit) { return (static_cast<uint32_t>(bit) * 2654435761u) >> 16; }
  // The longest entry, among those whose beginning gives StartBit `bit`, that stands for the
  // beginning of the small Latin word `word` (or for all of it), or `best` if none is longer.
  const Exception* Longest(int bit, std::string_view word, const Exception* best) const;

  std::string text_;
  std::vector<Exception> entries_;
  // The first four characters of every entry (or all and the word's end), hashed into a bitmap
  // small enough to stay in the first-level cache: a word that begins otherwise has no entry.
  std::vector<uint64_t> starts_;
  bool shortPrefix_ = false;  // an entry of fewer than four characters stands for a beginning
  // The entries by the StartBit of their beginning: an open-addressing table of groups, each a
  // range of `members` (entry indices, the longest Latin form first, each form once).
  struct Group {
    int bit = -1;  // -1: an empty slot
    uint32_t begin = 0, end = 0;
  };
  std::vector<Group> groups_;
  uint32_t groupShift_ = 32;
  std::vector<uint32_t> members_;
};

}  // namespace zoriven::official
