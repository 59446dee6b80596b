// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion_request.h"

#include "classic/rules.h"
#include "classic/transliterate.h"

namespace zoriven {

Cp1251Text SourceText;
Cp1251Text ResultText;

// ResultText is cleared first because AppendTransliteration appends; with both directions chosen,
// the second pass reads the same SourceText, not the first pass's output.
void RunConversionRequest(ConversionWindow& window) {
  window.ReadInputText(SourceText);
  ResultText.clear();
  if (window.LatinToCyrillicChosen())
    AppendTransliteration(LatinToCyrillicUnicode, SourceText, ResultText);
  if (window.CyrillicToLatinChosen())
    AppendTransliteration(CyrillicToLatinUnicode, SourceText, ResultText);
  window.WriteOutputText(ResultText);
  window.FocusInput();
}

void ReleaseConversionText() {
  // Swapping with an empty temporary frees the strings' capacity, which clear() would keep.
  Cp1251Text().swap(SourceText);
  Cp1251Text().swap(ResultText);
}

}  // namespace zoriven
