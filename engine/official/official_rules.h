// SPDX-License-Identifier: GPL-3.0-or-later
// The word rules of the official alphabet, used by the stream in official.cpp and by the tool
// that generates the exception table. A text is cut into words (runs of letters; in Latin text
// an apostrophe after a letter belongs to the word) and everything else, which passes through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "official.h"
#include "text/unicode_edge.h"

namespace zoriven::official {

// Letters: ASCII, Latin-1 and Latin Extended-A/B, Greek and Cyrillic.
inline bool IsLetter(char32_t c) {
  if (c < 0x80) return ((c | 0x20) - 'a') < 26;
  if (c < 0xC0) return false;
  if (c < 0x250) return c != 0xD7 && c != 0xF7;
  return c >= 0x370 && c < 0x530;
}

// The apostrophe forms that people type for oʻ, gʻ and the hard sign: ' ʻ ʼ ‘ ’ `.
inline bool IsApostrophe(char32_t c) {
  if (c < 0x80) return c == '\'' || c == '`';
  return c == 0x2BB || c == 0x2BC || c == 0x2018 || c == 0x2019;
}

// Case of the letters that have one: ASCII and the basic Cyrillic letters inline, the rest out
// of line.
char32_t ToLowerRare(char32_t c);
char32_t ToUpperRare(char32_t c);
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

// Output is written through a pointer into space made beforehand: a character gives at most
// three bytes per byte of its UTF-8 form, and a word in progress at most kWordOutput bytes.
inline constexpr size_t kOutputPerByte = 3;
inline constexpr size_t kWordOutput = 1024;

// Converts the word part w[0, n) by the rules alone and writes the UTF-8 result at `out`. `before`
// is the character of the same word just before w[0], or 0 when w[0] begins the word. When `end` is
// false the word goes on after w[n - 1], and only what no longer depends on the rest is converted.
// Returns how many characters were converted (all n when `end`).
size_t ConvertRules(RuleSet direction, Apostrophe apostrophe, const char32_t* w, size_t n,
                    char32_t before, bool end, char*& out);

// Converts a whole word w[0, n), with the exception table, and writes the UTF-8 result.
void ConvertWord(RuleSet direction, Apostrophe apostrophe, const char32_t* w, size_t n, char*& out);

// A word longer than this is not a word of the language: it is converted by the rules alone, a
// part at a time, so that memory stays bounded whatever the input.
inline constexpr size_t kLongestWord = 64;

// Converts one Latin word at p[0] by the rules alone, when the exception table has no entry for
// its beginning, or with the table (and the apostrophes ʻ ʼ ‘ ’), as ConvertLatinWords does each
// word: returns its length in bytes, or 0 (nothing written) for a word it does not take.
size_t ConvertPlainAsciiLatinWord(const unsigned char* p, size_t avail, char*& out);
size_t ConvertLatinWord(const unsigned char* p, size_t avail, char*& out);

// Converts to Cyrillic, from p[0] on, whole Latin words of ASCII letters and the apostrophes
// ' ` ʻ ʼ ‘ ’ (with the exception table, as ConvertWord on their characters) that an ASCII sign
// ends within p[0, avail) after at most kLongestWord characters, and the runs of ASCII signs,
// digits and spaces after them (which pass through), until a word that is not such, a byte from
// 0x80 on after a run, or the end of p[0, avail): returns how many bytes it took (0 when the
// first word is not such).
size_t ConvertLatinWords(const unsigned char* p, size_t avail, char*& out);

// Whether the exception table may stand for the first `length` characters of the small Latin
// word `word`, the rules converting the rest: no token of two letters is cut there.
bool CutsNoToken(std::string_view word, size_t length);

// One entry of the exception table: a word's beginning in Latin letters (small, the apostrophe
// written "'"), its Cyrillic spelling, and whether it stands only for the whole word.
struct Exception {
  std::string_view latin;
  std::string_view cyrillic;
  bool wholeWord;
};

// The exception table in use: the compiled-in one, or one set by SetExceptionTable (the
// generator checks a table being built this way). The table's text has one entry a line:
// "latin<TAB>cyrillic" for a beginning of words, "latin<TAB>cyrillic<TAB>=" for a whole word,
// sorted by the Latin form.
void SetExceptionTable(std::string text);
const std::vector<Exception>& ExceptionTable();

}  // namespace zoriven::official
