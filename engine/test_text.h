// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: readable UTF-8 literals to Windows-1251 and back.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "classic/rules.h"
#include "text/unicode_edge.h"

namespace zoriven::test {

// UTF-8 literal to Windows-1251; every character must exist in the code page.
inline Cp1251Text Cp(std::string_view utf8) {
  Utf8Decoder decoder;
  Cp1251Text out;
  std::deque<char32_t> foreign;
  if (!decoder.Decode(utf8, out, foreign) || !decoder.Finish() || !foreign.empty()) {
    throw std::invalid_argument("not Windows-1251 text");
  }
  return out;
}

// Windows-1251 to UTF-8, for readable failure messages and comparisons.
inline std::string Utf(std::string_view cp1251) {
  std::deque<char32_t> none;
  std::string out;
  AppendUtf8(cp1251, none, out);
  return out;
}

// A rule set's name, for failure messages.
inline const char* RuleSetName(RuleSet rules) {
  switch (rules) {
    case LatinToCyrillic:
      return "LatinToCyrillic";
    case CyrillicToLatin:
      return "CyrillicToLatin";
    case LatinToCyrillicUnicode:
      return "LatinToCyrillicUnicode";
    case CyrillicToLatinUnicode:
      return "CyrillicToLatinUnicode";
  }
  return "?";
}

}  // namespace zoriven::test
