// SPDX-License-Identifier: GPL-3.0-or-later
#include "Layout.h"

namespace toolkit {

int ScreenDpi() {
  // Read once per process; with no screen DC, or a value that is not positive, 96 is used.
  static const int dpi = [] {
    HDC dc = ::GetDC(nullptr);
    const int value = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ::ReleaseDC(nullptr, dc);
    return value > 0 ? value : 96;
  }();
  return dpi;
}

void Font::Create(const FontDesc& desc) {
  desc_ = desc;
  LOGFONTW lf{};
  // MulDiv rounds to nearest: -11 at 120 DPI is -13.75 and becomes -14.
  lf.lfHeight = Scale(desc.height);
  lf.lfWeight = desc.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = desc.charset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  ::lstrcpynW(lf.lfFaceName, desc.face, LF_FACESIZE);
  // Reset deletes any font made by an earlier Create.
  font_.Reset(::CreateFontIndirectW(&lf));
}

}  // namespace toolkit
