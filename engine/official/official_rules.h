// SPDX-License-Identifier: GPL-3.0-or-later
// The word rules of the official alphabet, used by the stream in official.cpp and by the tool
// that generates the exception table. A text is cut into words (runs of letters; in Latin text
// an apostrophe after a letter belongs to the word) and everything else, which passes through.
//
// The rules live in one file per concern: official_case.h (case mapping),
// official_to_latin.cpp (Cyrillic to Latin), official_to_cyrillic.cpp (Latin to Cyrillic: its
// one token loop and the readers of words in bytes), official_exception_table.cpp (the table's
// index and look-up) and official_rules.cpp (a whole word in either direction).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "official.h"
#include "official_case.h"
#include "official_exception_table.h"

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

// Output is written through a pointer into space made beforehand: a character gives at most
// three bytes per byte of its UTF-8 form, and a word in progress at most kWordOutput bytes.
inline constexpr size_t kOutputPerByte = 3;
inline constexpr size_t kWordOutput = 1024;

// A word longer than this is not a word of the language: it is converted by the rules alone, a
// part at a time, so that memory stays bounded whatever the input.
inline constexpr size_t kLongestWord = 64;

// Converts the word part w[0, n) by the rules alone and writes the UTF-8 result at `out`. `before`
// is the character of the same word just before w[0], or 0 when w[0] begins the word. When `end` is
// false the word goes on after w[n - 1], and only what no longer depends on the rest is converted.
// Returns how many characters were converted (all n when `end`).
size_t ConvertRules(Direction direction, Apostrophe apostrophe, const char32_t* w, size_t n,
                    char32_t before, bool end, char*& out);

// Converts a whole word w[0, n), Latin ones with the exception table, and writes the UTF-8
// result.
void ConvertWord(Direction direction, Apostrophe apostrophe, const ExceptionTable& table,
                 const char32_t* w, size_t n, char*& out);

// The two directions' rules over a word's characters, as ConvertRules. Latin to Cyrillic also
// takes a word of ASCII bytes (Char = unsigned char) whose byte after w[n - 1] is readable and
// neither a letter nor an apostrophe.
size_t CyrillicToLatinRules(Apostrophe apostrophe, const char32_t* w, size_t n, char32_t before,
                            bool end, char*& out);
template <class Char>
size_t LatinToCyrillicRules(const Char* w, size_t n, char32_t before, bool end, char*& out);
// ConvertWord from Latin to Cyrillic.
void LatinToCyrillicWord(const ExceptionTable& table, const char32_t* w, size_t n, char*& out);

// Converts a whole Latin word, with the exception table (as ConvertWord on its characters), from
// its bytes at p[0]: the ASCII letters and apostrophes that ConvertLatinWords reads straight, or
// with the apostrophes ʻ ʼ ‘ ’ too. Returns its length in bytes, or 0 (nothing written) unless
// a sign (a character other than a letter or an apostrophe) ends it within p[0, avail) after at
// most kLongestWord characters (and, for the first, unless the word is all ASCII).
size_t ConvertAsciiLatinWord(const ExceptionTable& table, const unsigned char* p, size_t avail,
                             char*& out);
size_t ConvertLatinWord(const ExceptionTable& table, const unsigned char* p, size_t avail,
                        char*& out);

// Converts to Cyrillic, from p[0] on, whole Latin words of ASCII letters and the apostrophes
// ' ` ʻ ʼ ‘ ’ (with the exception table, as ConvertWord on their characters) that a sign (a
// character other than a letter or an apostrophe) ends within p[0, avail) after at most
// kLongestWord characters, and the runs of signs, digits and spaces after them (which pass
// through), until a word that is not such, a character after a run that is no ASCII letter nor
// a sign, or the end of p[0, avail): returns how many bytes it took (0 when the first word is
// not such).
size_t ConvertLatinWords(const ExceptionTable& table, const unsigned char* p, size_t avail,
                         char*& out);

// Whether the exception table may stand for the first `length` characters of the small Latin
// word `word`, the rules converting the rest: no token of two letters is cut there.
bool CutsNoToken(std::string_view word, size_t length);

// OfficialStream's conversion with a chosen exception table (the generator checks a table it
// builds this way); `table` outlives the stream.
class TableStream {
 public:
  TableStream(Direction direction, Apostrophe apostrophe, const ExceptionTable& table);
  ~TableStream();
  TableStream(const TableStream&) = delete;
  TableStream& operator=(const TableStream&) = delete;
  bool Feed(std::string_view utf8, std::string& out);
  bool Finish(std::string& out);

 private:
  std::unique_ptr<OfficialStream::State> state_;
};

}  // namespace zoriven::official
