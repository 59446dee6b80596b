// The word rules of the official alphabet, used by the stream in official.cpp and by the tool
// that generates the exception table. A text is cut into words (runs of letters; in Latin text
// an apostrophe after a letter belongs to the word) and everything else, which passes through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "official.h"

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
  return c == '\'' || c == 0x2BB || c == 0x2BC || c == 0x2018 || c == 0x2019 || c == '`';
}

char32_t ToLower(char32_t c);
char32_t ToUpper(char32_t c);
inline bool IsUpper(char32_t c) { return ToLower(c) != c; }

// Appends the UTF-8 form of a character.
inline void PutUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Converts the word part w[0, n) by the rules alone and appends the UTF-8 result. `before` is
// the character of the same word just before w[0], or 0 when w[0] begins the word. When `end`
// is false the word goes on after w[n - 1], and only what no longer depends on the rest is
// converted. Returns how many characters were converted (all n when `end`).
size_t ConvertRules(RuleSet direction, Apostrophe apostrophe, const char32_t* w, size_t n,
                    char32_t before, bool end, std::string& out);

// Converts a whole word w[0, n), with the exception table, and appends the UTF-8 result.
void ConvertWord(RuleSet direction, Apostrophe apostrophe, const char32_t* w, size_t n,
                 std::string& out);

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
