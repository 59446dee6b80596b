// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion request: the whole input box through the chosen rule set into the output box.
#pragma once

#include "text/cp1251_text.h"

namespace zoriven {

// What the conversion request needs of the window.
class ConversionWindow {
 public:
  // Replaces `text` with the whole text of the input box, in the Unicode edge's code page
  // (unicode_edge.h).
  virtual void ReadInputText(Cp1251Text& text) = 0;
  virtual bool LatinToCyrillicChosen() = 0;
  virtual bool CyrillicToLatinChosen() = 0;
  // Replaces the whole text of the output box.
  virtual void WriteOutputText(const Cp1251Text& text) = 0;
  virtual void FocusInput() = 0;

 protected:
  ~ConversionWindow() = default;
};

// The request's two strings. They keep their capacity from one request to the next, so typing
// in a long text does not reallocate them at every keystroke.
extern Cp1251Text SourceText;  // the input, as read at the start of the request
extern Cp1251Text ResultText;  // the output being built

// Reads the input, runs the chosen rule set over it (Latin to Cyrillic first, should both be
// chosen; neither gives an empty output), writes the output and focuses the input box.
void RunConversionRequest(ConversionWindow& window);

// Frees the request's strings (at program end).
void ReleaseConversionText();

}  // namespace zoriven
