// The two rule sets of the transliteration engine.
#pragma once

namespace zoriven {

// Which rule table a conversion pass applies.
enum RuleSet : unsigned char {
  LatinToCyrillic,  // Uzbek Latin letters to Windows-1251 Cyrillic
  CyrillicToLatin,  // Windows-1251 Cyrillic to Uzbek Latin letters
};

}  // namespace zoriven
