// SPDX-License-Identifier: GPL-3.0-or-later
// The rule sets of the transliteration engine.
#pragma once

#include "zoriven/engine/options.h"

namespace zoriven {

// Which rule table a conversion pass applies.
enum RuleSet : unsigned char {
  LatinToCyrillic,  // Uzbek Latin letters to Windows-1251 Cyrillic
  CyrillicToLatin,  // Windows-1251 Cyrillic to Uzbek Latin letters
  // The same rules for text that came through the Unicode edge (unicode_edge.h), whose code page
  // gives eight bytes to қ ғ ҳ Қ Ғ Ҳ ʻ ʼ: the letters convert and count as small or capital
  // Cyrillic letters like their cousins, and the two modifier letters act as the apostrophe.
  LatinToCyrillicUnicode,
  CyrillicToLatinUnicode,
};

// The rule set of the same direction for text in the Unicode edge's code page.
constexpr RuleSet ForUnicodeText(RuleSet rules) {
  return rules == CyrillicToLatin || rules == CyrillicToLatinUnicode ? CyrillicToLatinUnicode
                                                                     : LatinToCyrillicUnicode;
}

// Whether a rule set converts Cyrillic to Latin (otherwise Latin to Cyrillic).
constexpr bool IsCyrillicToLatin(RuleSet rules) {
  return rules == CyrillicToLatin || rules == CyrillicToLatinUnicode;
}

// The classic table of a direction, for text in Windows-1251.
constexpr RuleSet TableOf(Direction direction) {
  return direction == Direction::kCyrillicToLatin ? CyrillicToLatin : LatinToCyrillic;
}

// The direction of a classic table.
constexpr Direction DirectionOf(RuleSet rules) {
  return IsCyrillicToLatin(rules) ? Direction::kCyrillicToLatin : Direction::kLatinToCyrillic;
}

}  // namespace zoriven
