// SPDX-License-Identifier: GPL-3.0-or-later
#include "Form.h"

#include <algorithm>
#include <cstdlib>

#include "Application.h"
#include "Errors.h"
#include "SystemMenuItem.h"

namespace toolkit {
namespace {

constexpr wchar_t kFormClass[] = L"toolkit.TForm";

// A null window or the application's own handle counts as outside, like another process's window,
// so OnActivate fires only when activation does not come from this program's other windows.
bool IsOtherProgram(HWND hwnd) {
  if (!hwnd || hwnd == Application.Handle()) return true;
  DWORD process = 0;
  ::GetWindowThreadProcessId(hwnd, &process);
  return process != ::GetCurrentProcessId();
}

}  // namespace

void TForm::RegisterWindowClass() {
  RegisterTopLevelClass(kFormClass, StaticWndProc, "the form's window class");
}

// Passing this as the create parameter lets StaticWndProc bind the object at WM_NCCREATE, so the
// window's early messages already reach WndProc; the parent is the application's window.
void TForm::Create() {
  const Bounds& b = args_.bounds;
  WindowArgs window;
  // WS_EX_CONTROLPARENT lets Tab reach into group boxes. No WS_CLIPCHILDREN: the group box is
  // drawn over the form's background and would stay black with it.
  window.exStyle = WS_EX_CONTROLPARENT;
  window.className = kFormClass;
  window.text = args_.caption;
  window.style = WS_OVERLAPPEDWINDOW;
  window.x = Scale(b.left);
  window.y = Scale(b.top);
  window.width = Scale(b.width);
  window.height = Scale(b.height);
  window.parent = Application.Handle();
  window.param = this;
  CreateWindowOrThrow(window);  // sets hwnd_ on WM_NCCREATE
}

TForm::~TForm() { DestroyHandle(); }

// DestroyWindow ends in WM_NCDESTROY, where StaticWndProc clears hwnd_, so a second call (e.g.
// from the destructor after DestroyHandle) does nothing.
void TForm::DestroyHandle() {
  if (hwnd_) ::DestroyWindow(hwnd_);
}

// Messages that arrive before WM_NCCREATE find no bound object and go straight to DefWindowProcW;
// on WM_NCDESTROY the binding is dropped only after WndProc has seen the message.
LRESULT CALLBACK TForm::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* created = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    created->hwnd_ = hwnd;
    BindObject(hwnd, created);
  }
  TForm* self = ObjectOf<TForm>(hwnd);
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  const LRESULT result = Guarded([&] { return self->WndProc(msg, wp, lp); });
  if (msg == WM_NCDESTROY) {
    BindObject(hwnd, nullptr);
    self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // A message that Reflect takes is answered with its result and goes no further.
  if (TControl::Reflect(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_COMMAND:
      // IDOK/IDCANCEL from the dialog manager when no control came with them.
      if (lp == 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        if (auto* button = ButtonFor(::GetDlgItem(hwnd_, LOWORD(wp)))) button->Click();
        return 0;
      }
      break;
    case DM_GETDEFID:
      return HandleGetDefId();
    case WM_ACTIVATE:
      return HandleActivate(wp, lp);
    case WM_SETFOCUS:
      // Gives the focus back to the control that had it when the form was deactivated, unless the
      // form is minimized.
      if (lastFocus_ && ::IsChild(hwnd_, lastFocus_) && !IsIconic()) ::SetFocus(lastFocus_);
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      ClientRect(rc);
      ::FillRect(reinterpret_cast<HDC>(wp), &rc, ::GetSysColorBrush(args_.color));
      return 1;
    }
    case WM_SIZE:
      // A minimized form has no client area to measure, so its scroll bars are left alone.
      if (wp != SIZE_MINIMIZED) UpdateScrollBars();
      return 0;
    case WM_HSCROLL:
      HandleScroll(SB_HORZ, LOWORD(wp));
      return 0;
    case WM_VSCROLL:
      HandleScroll(SB_VERT, LOWORD(wp));
      return 0;
    case WM_MOUSEWHEEL:
      HandleMouseWheel(GET_WHEEL_DELTA_WPARAM(wp));
      return 0;
    case WM_CLOSE:
      HandleClose();
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wp are used by the system, so ids are compared with them masked off.
      if (TSystemMenuItem* item = SystemMenuItemFor(static_cast<UINT>(wp & 0xFFF0))) {
        item->Click();
        return 0;
      }
      if (this == Application.MainForm() && (wp & 0xFFF0) == SC_MINIMIZE) {
        Application.Minimize();
        return 0;
      }
      break;
    case WM_DESTROY:
      // Destroying the main form ends the application; the message still goes on to
      // DefWindowProcW.
      if (this == Application.MainForm()) Application.Terminate();
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

TSystemMenuItem* TForm::SystemMenuItemFor(UINT id) const {
  for (TSystemMenuItem* item : systemMenuItems_) {
    if (item->Id() == id) return item;
  }
  return nullptr;
}

LRESULT TForm::HandleActivate(WPARAM wp, LPARAM lp) {
  if (LOWORD(wp) == WA_INACTIVE) {
    // Remember where the focus was, to give it back when the user returns.
    HWND focus = ::GetFocus();
    if (focus && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
    return 0;
  }
  // A nonzero high word means the form is minimized.
  if (HIWORD(wp)) return 0;  // activated while minimized: no focus to give
  // The form's activation event: the focus comes in from no window or another program's.
  if (IsOtherProgram(reinterpret_cast<HWND>(lp)) && OnActivate) OnActivate(this);
  // The remembered control must still exist, be on this form, and be visible and enabled to take
  // the focus back; otherwise the first tab stop, or the form itself, gets it.
  if (lastFocus_ && ::IsWindow(lastFocus_) && ::IsChild(hwnd_, lastFocus_) &&
      ::IsWindowVisible(lastFocus_) && ::IsWindowEnabled(lastFocus_)) {
    ::SetFocus(lastFocus_);
  } else {
    HWND focus = ::GetFocus();
    if (!focus || !::IsChild(hwnd_, focus)) {
      HWND first = ::GetNextDlgTabItem(hwnd_, nullptr, FALSE);
      ::SetFocus(first ? first : hwnd_);
    }
  }
  return 0;
}

IPushButton* TForm::ButtonFor(HWND hwnd) const {
  if (!hwnd || !::IsChild(hwnd_, hwnd)) return nullptr;
  return ObjectOf<IPushButton>(hwnd);
}

// The focused push button wins; otherwise the first child, in ForEachChildWindow's order, whose
// button reports IsDefault.
HWND TForm::DefaultButtonWindow() const {
  HWND focus = ::GetFocus();
  if (ButtonFor(focus)) return focus;
  HWND found = nullptr;
  ForEachChildWindow(hwnd_, [&found](HWND w) {
    if (found) return;
    const IPushButton* button = ObjectOf<IPushButton>(w);
    if (button && button->IsDefault()) found = w;
  });
  return found;
}

LRESULT TForm::HandleGetDefId() {
  // Enter clicks the focused button; elsewhere the default button.
  HWND button = DefaultButtonWindow();
  // DC_HASDEFID in the high word tells the dialog manager the low word is a control id; 0 means no
  // default button.
  return button ? MAKELRESULT(::GetDlgCtrlID(button), DC_HASDEFID) : 0;
}

void TForm::SyncDefaultButton() {
  if (!hwnd_) return;
  // The border stays where the last look put it until the focus moves, or the dialog manager
  // (which takes it from every button when the focus leaves the buttons) moves it.
  HWND focus = ::GetFocus();
  if (!borderStale_ && focus == borderFocus_) return;
  borderFocus_ = focus;
  borderStale_ = false;
  HWND target = DefaultButtonWindow();
  ForEachChildWindow(hwnd_, [target](HWND w) {
    // Every push button is told, so only the target shows the border and any other loses it.
    if (IPushButton* button = ObjectOf<IPushButton>(w)) button->ShowDefault(w == target);
  });
}

// Only the main form ends the application; other forms are hidden and keep their window.
void TForm::HandleClose() {
  if (this == Application.MainForm())
    Application.Terminate();
  else
    Show(SW_HIDE);
}

// Child rectangles come back in scrolled client coordinates, so the offset is added back: a child
// ending at 300 while scrolled down 100 makes the content 400 high.
SIZE TForm::ContentSize() const {
  SIZE size{0, 0};
  ForEachChildWindow(hwnd_, [this, &size](HWND w) {
    RECT rc;
    ::GetWindowRect(w, &rc);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
    size.cx = std::max<LONG>(size.cx, rc.right + scroll_.x);
    size.cy = std::max<LONG>(size.cy, rc.bottom + scroll_.y);
  });
  return size;
}

void TForm::UpdateScrollBars() {
  // Showing a bar shrinks the client area and sends WM_SIZE, which would call back in here.
  if (inScrollUpdate_) return;
  inScrollUpdate_ = true;
  const SIZE content = ContentSize();
  // Showing or hiding one bar changes the room for the other: settle in a few rounds.
  RECT rc{};
  for (int round = 0; round < 3; ++round) {
    ClientRect(rc);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    // With range 0..content-1 and a page of the client size, a bar is hidden once the page covers
    // the range: content 400 and client 300 give nMax 399, nPage 300.
    si.nMax = content.cx - 1;
    si.nPage = static_cast<UINT>(rc.right);
    ::SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    si.nMax = content.cy - 1;
    si.nPage = static_cast<UINT>(rc.bottom);
    ::SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    RECT after;
    ClientRect(after);
    if (after.right == rc.right && after.bottom == rc.bottom) break;
  }
  ClientRect(rc);
  // The largest offset is content minus client, 400 - 300 = 100 in the example above; a smaller
  // form never scrolls below 0.
  const int x = std::clamp<int>(scroll_.x, 0, std::max<int>(0, content.cx - rc.right));
  const int y = std::clamp<int>(scroll_.y, 0, std::max<int>(0, content.cy - rc.bottom));
  ScrollTo(x, y);
  inScrollUpdate_ = false;
}

void TForm::ScrollTo(int x, int y) {
  if (x != scroll_.x || y != scroll_.y) {
    ::ScrollWindowEx(hwnd_, scroll_.x - x, scroll_.y - y, nullptr, nullptr, nullptr, nullptr,
                     SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    scroll_ = {x, y};
  }
  ::SetScrollPos(hwnd_, SB_HORZ, x, TRUE);
  ::SetScrollPos(hwnd_, SB_VERT, y, TRUE);
}

void TForm::ScrollIntoView(HWND control) {
  if (!hwnd_ || IsIconic() || !::IsChild(hwnd_, control)) return;
  RECT rc;
  ::GetWindowRect(control, &rc);
  ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  RECT client;
  ClientRect(client);
  const SIZE content = ContentSize();
  // The scroll position along one axis that shows [low, high) (in the client area as scrolled
  // now), its start when it is longer than the client area, moving as little as possible.
  auto along = [](int scroll, LONG low, LONG high, LONG size, LONG contentSize) {
    LONG shift = high > size ? high - size : 0;
    if (low - shift < 0) shift = low;  // the start wins
    return std::clamp<int>(scroll + shift, 0, std::max<int>(0, contentSize - size));
  };
  const int x = along(scroll_.x, rc.left, rc.right, client.right, content.cx);
  const int y = along(scroll_.y, rc.top, rc.bottom, client.bottom, content.cy);
  if (x != scroll_.x || y != scroll_.y) ScrollTo(x, y);
}

void TForm::HandleScroll(int bar, WORD request) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  if (!::GetScrollInfo(hwnd_, bar, &si)) return;
  // One line is 16 pixels, scaled the same way as the form's bounds.
  const int line = Scale(16);
  int pos = si.nPos;
  switch (request) {
    case SB_LINEUP:
      pos -= line;
      break;
    case SB_LINEDOWN:
      pos += line;
      break;
    case SB_PAGEUP:
      pos -= static_cast<int>(si.nPage);
      break;
    case SB_PAGEDOWN:
      pos += static_cast<int>(si.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      pos = si.nTrackPos;
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      pos = si.nMax;
      break;
    default:
      return;
  }
  // The largest position is nMax - nPage + 1: nMax 399 and nPage 300 give 100, the same limit
  // UpdateScrollBars uses.
  pos = std::clamp(pos, 0, std::max(0, si.nMax - static_cast<int>(si.nPage) + 1));
  if (bar == SB_HORZ)
    ScrollTo(pos, scroll_.y);
  else
    ScrollTo(scroll_.x, pos);
}

void TForm::HandleMouseWheel(short delta) {
  // Integer division: a delta of 120 gives -3, three lines up, and 240 gives six lines; a delta
  // under 120, e.g. 60, gives 0 and scrolls nothing.
  const int lines = -delta / WHEEL_DELTA * 3;
  for (int i = 0; i < std::abs(lines); ++i)
    HandleScroll(SB_VERT, lines > 0 ? SB_LINEDOWN : SB_LINEUP);
}

}  // namespace toolkit
