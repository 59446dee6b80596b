// SPDX-License-Identifier: GPL-3.0-or-later
#include "Buttons.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "Gdi.h"

namespace toolkit {
namespace {

// A solid pen with round ends, for the button glyphs.
HPEN GlyphPen(COLORREF color, int width) {
  LOGBRUSH brush{BS_SOLID, color, 0};
  return ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                        static_cast<DWORD>(width), &brush, 0, nullptr);
}

// Visual-style data, closed by its holder.
class ThemeData {
 public:
  explicit ThemeData(HTHEME theme) : theme_(theme) {}
  ~ThemeData() {
    if (theme_) ::CloseThemeData(theme_);
  }
  ThemeData(const ThemeData&) = delete;
  ThemeData& operator=(const ThemeData&) = delete;
  HTHEME Get() const { return theme_; }

 private:
  HTHEME theme_;
};

}  // namespace

void TBitBtn::Create(const ControlArgs& args, TBitBtnKind kind) {
  kind_ = kind;
  ControlArgs own = args;
  if (kind == TBitBtnKind::OK) own.id = IDOK;
  if (kind == TBitBtnKind::Cancel) own.id = IDCANCEL;
  showsDefault_ = IsDefault();
  // Owner-drawn: a standard push button can neither show a glyph beside its caption without
  // visual styles nor draw its caption in a colour of our choosing.
  CreateControl(own, L"BUTTON", BS_OWNERDRAW);
  // The host's border may be out of date with a new button among its controls.
  if (IControlHost* host = HostOf(hwnd_)) host->DefaultBorderChanged();
}

void TBitBtn::ShowDefault(bool on) {
  if (showsDefault_ == on) return;
  showsDefault_ = on;
  Invalidate(false);
}

void TBitBtn::Click() {
  if (kind_ == TBitBtnKind::Close) {
    ::SendMessageW(::GetAncestor(hwnd_, GA_ROOT), WM_CLOSE, 0, 0);
    return;
  }
  if (OnClick) OnClick(this);
}

bool TBitBtn::HandleCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

bool TBitBtn::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE:
      // Answer as a push button does, so the dialog manager treats Enter on it as a click of it
      // and moves the default border as it does for push buttons.
      result = DLGC_BUTTON | (showsDefault_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return true;
    case BM_SETSTYLE:
      // The dialog manager sets BS_DEFPUSHBUTTON/BS_PUSHBUTTON to move the default border;
      // passed on, it would turn the owner-drawn button into a plain one. It takes the border
      // from every button when the focus leaves the buttons: the host gives it back.
      if (showsDefault_ != ((wp & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
        ShowDefault(!showsDefault_);
        if (IControlHost* host = HostOf(hwnd_)) host->DefaultBorderChanged();
      }
      if (lp) ::UpdateWindow(hwnd_);
      result = 0;
      return true;
    case WM_LBUTTONDBLCLK:
      // An owner-drawn button reports a second quick click as a double click; it is a click.
      result = CallDefault(WM_LBUTTONDOWN, wp, lp);
      return true;
    default:
      return false;
  }
}

void TBitBtn::DrawGlyph(HDC dc, const RECT& box) const {
  const int w = box.right - box.left;
  const int h = box.bottom - box.top;
  // The glyphs are drawn on a 16 x 16 grid stretched over `box`.
  auto at = [&](int x, int y) {
    return POINT{box.left + ::MulDiv(x, w, 16), box.top + ::MulDiv(y, h, 16)};
  };
  const int stroke = std::max(2, ::MulDiv(3, w, 16));
  switch (kind_) {
    case TBitBtnKind::OK: {
      Pen pen(GlyphPen(RGB(0, 128, 0), stroke));
      Selected sel(dc, pen.Get());
      const POINT check[] = {at(2, 9), at(6, 13), at(14, 3)};
      ::Polyline(dc, check, 3);
      break;
    }
    case TBitBtnKind::Cancel: {
      Pen pen(GlyphPen(RGB(204, 0, 0), stroke));
      Selected sel(dc, pen.Get());
      const POINT a[] = {at(3, 3), at(13, 13)};
      const POINT b[] = {at(13, 3), at(3, 13)};
      ::Polyline(dc, a, 2);
      ::Polyline(dc, b, 2);
      break;
    }
    case TBitBtnKind::Close: {
      // A door standing open in its frame, and an arrow walking out of it.
      Brush frame(::CreateSolidBrush(RGB(64, 64, 64)));
      Brush door(::CreateSolidBrush(RGB(160, 96, 32)));
      const POINT f0 = at(7, 1), f1 = at(15, 15);
      RECT rc{f0.x, f0.y, f1.x, f1.y};
      ::FrameRect(dc, &rc, frame.Get());
      const POINT d[] = {at(8, 2), at(12, 4), at(12, 15), at(8, 14)};
      {
        Selected selBrush(dc, door.Get());
        Selected selPen(dc, ::GetStockObject(NULL_PEN));
        ::Polygon(dc, d, 4);
      }
      Pen pen(GlyphPen(RGB(0, 128, 0), std::max(2, stroke - 1)));
      Selected sel(dc, pen.Get());
      const POINT shaft[] = {at(9, 8), at(1, 8)};
      const POINT head[] = {at(4, 5), at(1, 8), at(4, 11)};
      ::Polyline(dc, shaft, 2);
      ::Polyline(dc, head, 3);
      break;
    }
    case TBitBtnKind::Custom:
      break;
  }
}

bool TBitBtn::HandleDrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;

  const ThemeData theme(VisualStylesOn() ? ::OpenThemeData(hwnd_, L"BUTTON") : nullptr);
  if (theme.Get()) {
    const int state = pressed ? PBS_PRESSED : showsDefault_ ? PBS_DEFAULTED : PBS_NORMAL;
    if (::IsThemeBackgroundPartiallyTransparent(theme.Get(), BP_PUSHBUTTON, state))
      ::DrawThemeParentBackground(hwnd_, dc, &rc);
    ::DrawThemeBackground(theme.Get(), dc, BP_PUSHBUTTON, state, &rc, nullptr);
  } else {
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    if (showsDefault_ || focused) {
      ::FrameRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      ::InflateRect(&rc, -1, -1);
    }
    if (pressed)
      ::FrameRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNSHADOW));
    else
      ::DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH);
  }

  // Glyph and caption side by side, centred together.
  wchar_t text[128] = L"";
  ::GetWindowTextW(hwnd_, text, 128);
  Selected selFont(dc, font_.Handle());
  RECT measure{0, 0, 0, 0};
  ::DrawTextW(dc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  const int glyph = Scale(18);
  const int gap = Scale(4);
  const int width = glyph + gap + (measure.right - measure.left);
  const int shift = pressed ? 1 : 0;
  const int left = (item.rcItem.left + item.rcItem.right - width) / 2 + shift;
  const int middle = (item.rcItem.top + item.rcItem.bottom) / 2 + shift;
  const RECT glyphBox{left, middle - glyph / 2, left + glyph, middle - glyph / 2 + glyph};
  DrawGlyph(dc, glyphBox);

  RECT textRect{left + glyph + gap, item.rcItem.top + shift, item.rcItem.right,
                item.rcItem.bottom + shift};
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, font_.Desc().color);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  if (item.itemState & ODS_NOACCEL) format |= DT_HIDEPREFIX;
  ::DrawTextW(dc, text, -1, &textRect, format);

  if (focused && !(item.itemState & ODS_NOFOCUSRECT)) {
    RECT focus = item.rcItem;
    ::InflateRect(&focus, -Scale(4), -Scale(4));
    ::DrawFocusRect(dc, &focus);
  }
  return true;
}

}  // namespace toolkit
