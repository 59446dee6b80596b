// SPDX-License-Identifier: GPL-3.0-or-later
// A word by the official rules in either direction.
#include "official_rules.h"

namespace zoriven::official {

size_t ConvertRules(Direction direction, Apostrophe apostrophe, const char32_t* w, size_t n,
                    char32_t before, bool end, char*& out) {
  // The apostrophe style reaches only the Cyrillic-to-Latin rules; Latin to Cyrillic takes no
  // apostrophe argument.
  return IsCyrillicToLatin(direction) ? CyrillicToLatinRules(apostrophe, w, n, before, end, out)
                                      : LatinToCyrillicRules(w, n, before, end, out);
}

void ConvertWord(Direction direction, Apostrophe apostrophe, const ExceptionTable& table,
                 const char32_t* w, size_t n, char*& out) {
  if (IsCyrillicToLatin(direction)) {
    // A whole word: before is 0 because w[0] begins it, and end is true so all n characters are
    // converted.
    CyrillicToLatinRules(apostrophe, w, n, 0, true, out);
  } else {
    // Only this direction consults the exception table; table goes unused for Cyrillic input.
    LatinToCyrillicWord(table, w, n, out);
  }
}

}  // namespace zoriven::official
