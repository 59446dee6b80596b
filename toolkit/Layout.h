// SPDX-License-Identifier: GPL-3.0-or-later
// Layout as data: positions, sizes and font heights are written for a 96-DPI screen and scaled
// to the screen's DPI when windows and fonts are made.
#pragma once

#include <windows.h>

#include "Gdi.h"

namespace toolkit {

// Left, top, width and height in 96-DPI pixels.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A font as a form describes it. `height` is a character height in 96-DPI pixels, negative as in
// LOGFONT::lfHeight.
struct FontDesc {
  const wchar_t* face = L"MS Sans Serif";
  int height = -11;
  bool bold = false;
  COLORREF color = RGB(0, 0, 0);
  BYTE charset = DEFAULT_CHARSET;  // the character set the font is asked for
};

// The screen's DPI (LOGPIXELSY), read once.
int ScreenDpi();

// A 96-DPI length on this screen.
inline int Scale(int value) { return ::MulDiv(value, ScreenDpi(), 96); }

// Owns one GDI font made from a FontDesc, in the Cyrillic character set.
class Font {
 public:
  void Create(const FontDesc& desc);
  HFONT Handle() const { return font_.Get(); }
  const FontDesc& Desc() const { return desc_; }

 private:
  GdiObject<HFONT> font_;
  FontDesc desc_;
};

}  // namespace toolkit
