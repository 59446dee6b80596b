#include "Controls.h"

#include <commctrl.h>
#include <richedit.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Forms.h"
#include "TextSpan.h"

namespace toolkit {
namespace {

// The window property that binds a window to its TObject.
constexpr wchar_t kObjectProp[] = L"toolkit.object";
constexpr UINT_PTR kSubclassId = 1;

TObject* ObjectOf(HWND hwnd) {
  return hwnd ? static_cast<TObject*>(::GetPropW(hwnd, kObjectProp)) : nullptr;
}

// Selects a GDI object into a DC for the lifetime of the holder.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
  ~Selected() { ::SelectObject(dc_, old_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A solid pen with round ends, for the button glyphs.
HPEN GlyphPen(COLORREF color, int width) {
  LOGBRUSH brush{BS_SOLID, color, 0};
  return ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                        static_cast<DWORD>(width), &brush, 0, nullptr);
}

}  // namespace

void BindObject(HWND hwnd, TObject* object) {
  if (object)
    ::SetPropW(hwnd, kObjectProp, object);
  else
    ::RemovePropW(hwnd, kObjectProp);
}

TObject* ObjectFromHandle(HWND hwnd) { return ObjectOf(hwnd); }

bool VisualStylesOn() { return ::IsAppThemed() && ::IsThemeActive(); }

// ---- TControl

TControl::~TControl() {
  if (hwnd_) {
    ::RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
    BindObject(hwnd_, nullptr);
    ::DestroyWindow(hwnd_);
  }
}

TControl* TControl::FromHandle(HWND hwnd) { return dynamic_cast<TControl*>(ObjectOf(hwnd)); }

bool TControl::Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND: {
      TControl* control = lp ? FromHandle(reinterpret_cast<HWND>(lp)) : nullptr;
      if (!control || !control->OnCommand(HIWORD(wp))) return false;
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      TControl* control = hdr ? FromHandle(hdr->hwndFrom) : nullptr;
      return control && control->OnNotify(*hdr, result);
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (!item || item->CtlType == ODT_MENU) return false;
      TControl* control = FromHandle(item->hwndItem);
      if (!control || !control->OnDrawItem(*item)) return false;
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      TControl* control = FromHandle(reinterpret_cast<HWND>(lp));
      HBRUSH brush = control ? control->OnCtlColor(reinterpret_cast<HDC>(wp)) : nullptr;
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    default:
      return false;
  }
}

bool TControl::CreateControl(const ControlArgs& args, const wchar_t* className, DWORD style,
                             DWORD exStyle) {
  static int nextId = 1000;
  const int id = args.id ? args.id : nextId++;
  style |= WS_CHILD | WS_VISIBLE | (args.tabStop ? WS_TABSTOP : 0);
  const Bounds& b = args.bounds;
  HWND hwnd = ::CreateWindowExW(exStyle, className, args.text, style, Scale(b.left), Scale(b.top),
                                Scale(b.width), Scale(b.height), args.parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                ::GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return false;
  hwnd_ = hwnd;
  BindObject(hwnd, this);
  ::SetWindowSubclass(hwnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  Prepare();
  font_.Create(args.font);
  SetFont(font_.Handle(), false);
  return true;
}

LRESULT TControl::CallDefault(UINT msg, WPARAM wp, LPARAM lp) const {
  return ::DefSubclassProc(hwnd_, msg, wp, lp);
}

HBRUSH TControl::FormBrush(HWND control) {
  auto* form = dynamic_cast<TForm*>(ObjectOf(::GetAncestor(control, GA_ROOT)));
  return ::GetSysColorBrush(form ? form->Color() : COLOR_BTNFACE);
}

LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                        DWORD_PTR data) {
  auto* self = reinterpret_cast<TControl*>(data);
  if (msg == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
    BindObject(hwnd, nullptr);
    self->hwnd_ = nullptr;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
  }
  return Guarded([&]() -> LRESULT {
    LRESULT result = 0;
    if (self->OnMessage(msg, wp, lp, result)) return result;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
  });
}

// ---- TLabel

bool TLabel::Create(const ControlArgs& args) {
  ControlArgs own = args;
  own.tabStop = false;
  return CreateControl(own, L"STATIC", SS_LEFT | SS_NOPREFIX);
}

HBRUSH TLabel::OnCtlColor(HDC dc) {
  HBRUSH brush = FormBrush(hwnd_);
  LOGBRUSH lb{};
  ::GetObjectW(brush, sizeof lb, &lb);
  ::SetTextColor(dc, font_.Desc().color);
  ::SetBkColor(dc, lb.lbColor);
  return brush;
}

// ---- TBitBtn

bool TBitBtn::Create(const ControlArgs& args, TBitBtnKind kind) {
  kind_ = kind;
  ControlArgs own = args;
  if (kind == TBitBtnKind::OK) own.id = IDOK;
  if (kind == TBitBtnKind::Cancel) own.id = IDCANCEL;
  showsDefault_ = IsDefault();
  // Owner-drawn: a standard push button can neither show a glyph beside its caption without
  // visual styles nor draw its caption in a colour of our choosing.
  return CreateControl(own, L"BUTTON", BS_OWNERDRAW);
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

bool TBitBtn::OnCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

bool TBitBtn::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE:
      // Answer as a push button does, so the dialog manager treats Enter on it as a click of it
      // and moves the default border as it does for push buttons.
      result = DLGC_BUTTON | (showsDefault_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return true;
    case BM_SETSTYLE:
      // The dialog manager sets BS_DEFPUSHBUTTON/BS_PUSHBUTTON to move the default border;
      // passed on, it would turn the owner-drawn button into a plain one.
      ShowDefault((wp & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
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
      HPEN pen = GlyphPen(RGB(0, 128, 0), stroke);
      Selected sel(dc, pen);
      const POINT check[] = {at(2, 9), at(6, 13), at(14, 3)};
      ::Polyline(dc, check, 3);
      ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
      ::DeleteObject(pen);
      break;
    }
    case TBitBtnKind::Cancel: {
      HPEN pen = GlyphPen(RGB(204, 0, 0), stroke);
      Selected sel(dc, pen);
      const POINT a[] = {at(3, 3), at(13, 13)};
      const POINT b[] = {at(13, 3), at(3, 13)};
      ::Polyline(dc, a, 2);
      ::Polyline(dc, b, 2);
      ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
      ::DeleteObject(pen);
      break;
    }
    case TBitBtnKind::Close: {
      // A door standing open in its frame, and an arrow walking out of it.
      HBRUSH frame = ::CreateSolidBrush(RGB(64, 64, 64));
      HBRUSH door = ::CreateSolidBrush(RGB(160, 96, 32));
      const POINT f0 = at(7, 1), f1 = at(15, 15);
      RECT rc{f0.x, f0.y, f1.x, f1.y};
      ::FrameRect(dc, &rc, frame);
      const POINT d[] = {at(8, 2), at(12, 4), at(12, 15), at(8, 14)};
      {
        Selected selBrush(dc, door);
        Selected selPen(dc, ::GetStockObject(NULL_PEN));
        ::Polygon(dc, d, 4);
      }
      HPEN pen = GlyphPen(RGB(0, 128, 0), std::max(2, stroke - 1));
      {
        Selected sel(dc, pen);
        const POINT shaft[] = {at(9, 8), at(1, 8)};
        const POINT head[] = {at(4, 5), at(1, 8), at(4, 11)};
        ::Polyline(dc, shaft, 2);
        ::Polyline(dc, head, 3);
      }
      ::DeleteObject(pen);
      ::DeleteObject(door);
      ::DeleteObject(frame);
      break;
    }
    case TBitBtnKind::Custom:
      break;
  }
}

bool TBitBtn::OnDrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;

  HTHEME theme = VisualStylesOn() ? ::OpenThemeData(hwnd_, L"BUTTON") : nullptr;
  if (theme) {
    const int state = pressed ? PBS_PRESSED : showsDefault_ ? PBS_DEFAULTED : PBS_NORMAL;
    if (::IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state))
      ::DrawThemeParentBackground(hwnd_, dc, &rc);
    ::DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &rc, nullptr);
    ::CloseThemeData(theme);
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

// ---- TRadioButton

bool TRadioButton::Create(const ControlArgs& args, bool firstInGroup) {
  ControlArgs own = args;
  own.tabStop = false;  // only the checked one of a group is a tab stop
  return CreateControl(own, L"BUTTON", BS_AUTORADIOBUTTON | (firstInGroup ? WS_GROUP : 0));
}

void TRadioButton::SetChecked(bool checked) {
  Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
  if (checked) {
    for (HWND w = ::GetWindow(Parent(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      auto* other = dynamic_cast<TRadioButton*>(FromHandle(w));
      if (other && other != this) other->Send(BM_SETCHECK, BST_UNCHECKED);
    }
  }
  SyncTabStops();
}

void TRadioButton::SyncTabStops() const {
  for (HWND w = ::GetWindow(Parent(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    auto* radio = dynamic_cast<TRadioButton*>(FromHandle(w));
    if (!radio) continue;
    const LONG_PTR style = radio->Style();
    const LONG_PTR wanted = radio->Checked() ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    if (wanted != style) radio->SetStyle(wanted);
  }
}

bool TRadioButton::OnCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  SyncTabStops();
  if (OnClick) OnClick(this);
  return true;
}

bool TRadioButton::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  const auto isArrow = [](WPARAM key) {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
  };
  switch (msg) {
    case WM_GETDLGCODE: {
      // The arrow keys are handled here: the dialog manager's walk through the group does not
      // stop at the end of a group inside a group box.
      result = CallDefault(msg, wp, lp);
      const auto* key = reinterpret_cast<const MSG*>(lp);
      if (key && key->message == WM_KEYDOWN && isArrow(key->wParam)) result |= DLGC_WANTARROWS;
      return true;
    }
    case WM_KEYDOWN:
      if (!isArrow(wp)) return false;
      MoveInGroup(wp == VK_DOWN || wp == VK_RIGHT);
      result = 0;
      return true;
    default:
      return false;
  }
}

void TRadioButton::MoveInGroup(bool forward) {
  std::vector<TRadioButton*> group;
  for (HWND w = ::GetWindow(Parent(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    auto* radio = dynamic_cast<TRadioButton*>(FromHandle(w));
    if (radio && ::IsWindowVisible(w) && ::IsWindowEnabled(w)) group.push_back(radio);
  }
  const auto self = std::find(group.begin(), group.end(), this);
  if (group.size() < 2 || self == group.end()) return;
  const size_t index = static_cast<size_t>(self - group.begin());
  TRadioButton* next = group[(index + (forward ? 1 : group.size() - 1)) % group.size()];
  next->SetFocus();
  if (!next->Checked()) next->Send(BM_CLICK);
}

HBRUSH TRadioButton::OnCtlColor(HDC dc) {
  auto* group = dynamic_cast<TGroupBox*>(FromHandle(Parent()));
  HBRUSH brush = group ? group->Background() : FormBrush(hwnd_);
  LOGBRUSH lb{};
  ::GetObjectW(brush, sizeof lb, &lb);
  ::SetTextColor(dc, font_.Desc().color);
  ::SetBkColor(dc, lb.lbColor);
  return brush;
}

// ---- TGroupBox

bool TGroupBox::Create(const ControlArgs& args) {
  ControlArgs own = args;
  own.tabStop = false;
  return CreateControl(own, L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

HBRUSH TGroupBox::Background() const {
  return VisualStylesOn() ? FormBrush(hwnd_) : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

bool TGroupBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      ClientRect(rc);
      ::FillRect(reinterpret_cast<HDC>(wp), &rc, Background());
      result = 1;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // The group box paints itself with what the form answers; its children ask it.
      if (Reflect(msg, wp, lp, result)) return true;
      ::SetTextColor(reinterpret_cast<HDC>(wp), font_.Desc().color);
      ::SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      result = reinterpret_cast<LRESULT>(Background());
      return true;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
      return Reflect(msg, wp, lp, result);
    default:
      return false;
  }
}

// ---- TRichEdit

bool TRichEdit::Create(const ControlArgs& args, const RichEditArgs& extra) {
  static const HMODULE library = ::LoadLibraryW(L"riched20.dll");
  if (!library) return false;
  if (!CreateControl(args, RICHEDIT_CLASSW,
                     ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL,
                     WS_EX_CLIENTEDGE)) {
    return false;
  }
  const FontDesc& desc = font_.Desc();
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
                  CFM_UNDERLINE | CFM_STRIKEOUT;
  format.dwEffects = desc.bold ? CFE_BOLD : 0;
  format.yHeight = ::MulDiv(std::abs(desc.height), 1440, 96);  // twips
  format.crTextColor = desc.color;
  format.bCharSet = RUSSIAN_CHARSET;
  ::lstrcpynW(format.szFaceName, desc.face, LF_FACESIZE);
  Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  Send(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(::GetSysColor(extra.background)));
  // Word wrap at the window's edge.
  Send(EM_SETTARGETDEVICE, 0, 0);
  if (extra.textLimit) Send(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(extra.textLimit));
  Send(EM_SETEVENTMASK, 0, extra.changeEvents ? ENM_CHANGE : 0);
  shown_.clear();
  Remember();
  return true;
}

void TRichEdit::Prepare() {
  // Plain text: one font and colour for all of it. The box takes the mode only while it is
  // empty and has done nothing: setting the font first would leave it a rich text box.
  Send(EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE);
}

void TRichEdit::GetText(std::wstring& into) const {
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
  const LRESULT n = Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length));
  if (n <= 0) {
    into.clear();
    return;
  }
  into.resize(static_cast<size_t>(n) + 1);
  GETTEXTEX get{};
  get.cb = static_cast<DWORD>((static_cast<size_t>(n) + 1) * sizeof(wchar_t));
  get.flags = GT_USECRLF;
  get.codepage = 1200;  // UTF-16
  const LRESULT got =
      Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(into.data()));
  into.resize(static_cast<size_t>(std::max<LRESULT>(0, std::min(got, n))));
}

const std::wstring& TRichEdit::Current() {
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
  if (!shownValid_ || Send(EM_GETMODIFY) != 0 ||
      static_cast<size_t>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length))) !=
          shown_.size()) {
    GetText(shown_);
    Remember();
  }
  return shown_;
}

void TRichEdit::Remember() {
  shownValid_ = true;
  Send(EM_SETMODIFY, FALSE);
}

void TRichEdit::EnsureLimit(size_t length) {
  // Text the program puts in is never cut at the limit meant for typing.
  const auto limit = static_cast<size_t>(Send(EM_GETLIMITTEXT));
  if (length > limit) Send(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(length));
}

void TRichEdit::SetText(std::wstring_view text) {
  NormalizeLineBreaks(text, normalized_);
  if (Current() == normalized_) return;
  EnsureLimit(normalized_.size());
  // The box raises its change event from inside WM_SETTEXT, and the handler may read this box:
  // keep the new text aside first.
  std::wstring newText = normalized_;
  shownValid_ = false;
  Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(newText.c_str()));
  shown_.swap(newText);
  Remember();
}

void TRichEdit::ReplaceText(std::wstring_view text) {
  NormalizeLineBreaks(text, normalized_);
  const std::wstring& before = Current();
  const ChangedSpan span = FindChangedSpan(before, normalized_);
  if (span.start == span.beforeEnd && span.start == span.afterEnd) return;
  EnsureLimit(normalized_.size());

  const auto from = static_cast<LONG>(BoxPosition(before, span.start));
  const auto to = static_cast<LONG>(from + BoxPosition(std::wstring_view(before).substr(span.start),
                                                       span.beforeEnd - span.start));
  piece_.assign(normalized_, span.start, span.afterEnd - span.start);
  const auto pieceLength = static_cast<LONG>(BoxPosition(piece_, piece_.size()));

  POINT scroll{};
  Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  CHARRANGE selection{};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));

  // Not drawn while the selection jumps to the span and back: each jump would scroll the box
  // and paint it.
  const bool visible = IsVisible();
  if (visible) Send(WM_SETREDRAW, FALSE);
  CHARRANGE target{from, to};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&target));
  Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece_.c_str()));
  // The selection moves with the text after the span; inside the span it goes to its start.
  const LONG delta = pieceLength - (to - from);
  auto moved = [&](LONG pos) { return pos >= to ? pos + delta : std::min(pos, from); };
  CHARRANGE back{moved(selection.cpMin), moved(selection.cpMax)};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&back));
  POINT jumped{};
  Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&jumped));
  if (visible) Send(WM_SETREDRAW, TRUE);
  // Scrolling back also brings the scroll bars up to date with the new text (skipped while the
  // box was not drawn).
  Send(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  if (visible) {
    if (jumped.x != scroll.x || jumped.y != scroll.y) {
      // The box scrolled pixels it had not drawn: draw it all again.
      ::InvalidateRect(hwnd_, nullptr, FALSE);
    } else {
      InvalidateFrom(from);
    }
  }

  shown_.swap(normalized_);
  Remember();
}

void TRichEdit::InvalidateFrom(LONG position) const {
  // From the line before the one holding `position` (a word may move back up to it) down.
  const auto line = static_cast<LONG>(Send(EM_EXLINEFROMCHAR, 0, position));
  const auto first =
      static_cast<LONG>(Send(EM_LINEINDEX, static_cast<WPARAM>(std::max(0L, line - 1))));
  POINTL at{};
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), first);
  RECT rc;
  ClientRect(rc);
  if (at.y >= rc.bottom) return;  // below what the box shows: nothing to draw
  rc.top = std::max<LONG>(rc.top, at.y);
  ::InvalidateRect(hwnd_, &rc, FALSE);
}

bool TRichEdit::OnCommand(WORD code) {
  if (code != EN_CHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

bool TRichEdit::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE: {
      // Tab goes to the dialog manager (focus moves on); every other key stays in the box, so
      // Enter breaks the line and neither Enter nor Escape reaches a button. The box's own
      // answer is not asked for: given the message, it switches into a mode where Escape
      // closes the form and Enter presses the default button.
      const auto* key = reinterpret_cast<const MSG*>(lp);
      const bool tab = key && key->message == WM_KEYDOWN && key->wParam == VK_TAB;
      result = DLGC_WANTCHARS | DLGC_WANTARROWS | (key && !tab ? DLGC_WANTMESSAGE : 0);
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (wp != VK_ESCAPE) return OnEditMessage(msg, wp, lp, result);
      result = 0;  // Escape in a box does nothing
      return true;
    case WM_CHAR:
      if (wp != 0x1B) return false;
      result = 0;
      return true;
    default:
      return OnEditMessage(msg, wp, lp, result);
  }
}

}  // namespace toolkit
