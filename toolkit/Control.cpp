// SPDX-License-Identifier: GPL-3.0-or-later
#include "Control.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "Application.h"

namespace toolkit {
namespace {

// The same id must be given to SetWindowSubclass and to both RemoveWindowSubclass calls, or the
// hook is never removed.
constexpr UINT_PTR kSubclassId = 1;

}  // namespace

// The root ancestor, so a control inside a group box still finds its form; null when the root has
// no IControlHost bound.
IControlHost* HostOf(HWND control) {
  return ObjectOf<IControlHost>(::GetAncestor(control, GA_ROOT));
}

bool VisualStylesOn() { return ::IsAppThemed() && ::IsThemeActive(); }

TControl::~TControl() {
  // hwnd_ is null once WM_NCDESTROY has run; otherwise the hook and the binding go first, so the
  // destroy messages reach no object being torn down.
  if (hwnd_) {
    ::RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
    BindObject(hwnd_, nullptr);
    ::DestroyWindow(hwnd_);
  }
}

bool TControl::Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND: {
      // lp is zero for menu and accelerator commands, which concern no control.
      TControl* control = lp ? ObjectOf<TControl>(reinterpret_cast<HWND>(lp)) : nullptr;
      if (!control || !control->HandleCommand(HIWORD(wp))) return false;
      result = 0;
      return true;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      // For ODT_MENU, hwndItem is a menu handle, not a control window.
      if (!item || item->CtlType == ODT_MENU) return false;
      TControl* control = ObjectOf<TControl>(item->hwndItem);
      if (!control || !control->HandleDrawItem(*item)) return false;
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      TControl* control = ObjectOf<TControl>(reinterpret_cast<HWND>(lp));
      HBRUSH brush = control ? control->HandleCtlColor(reinterpret_cast<HDC>(wp)) : nullptr;
      // A null brush leaves the colours to the parent's default handling.
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    default:
      return false;
  }
}

void TControl::CreateControl(const ControlArgs& args, const wchar_t* className, DWORD style,
                             DWORD exStyle) {
  // The counter is shared by every control; an explicit id such as IDOK is used as given and not
  // checked against the counter.
  static int nextId = 1000;
  const int id = args.id ? args.id : nextId++;
  const Bounds& b = args.bounds;
  WindowArgs window;
  window.exStyle = exStyle;
  window.className = className;
  window.text = args.text;
  window.style = style | WS_CHILD | WS_VISIBLE | (args.tabStop ? WS_TABSTOP : 0);
  window.x = Scale(b.left);
  window.y = Scale(b.top);
  window.width = Scale(b.width);
  window.height = Scale(b.height);
  window.parent = args.parent;
  window.menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  hwnd_ = CreateWindowOrThrow(window);
  // Bound before subclassing: SubclassProc finds its object through this binding.
  BindObject(hwnd_, this);
  ::SetWindowSubclass(hwnd_, SubclassProc, kSubclassId, 0);
  // Runs before the font is sent, as a control such as the rich edit needs its mode set while
  // nothing has been done to it.
  Prepare();
  font_.Create(args.font);
  SetFont(font_.Handle(), false);
}

LRESULT TControl::CallDefault(UINT msg, WPARAM wp, LPARAM lp) const {
  return ::DefSubclassProc(hwnd_, msg, wp, lp);
}

HBRUSH TControl::FormBrush(HWND control) {
  IControlHost* host = HostOf(control);
  // COLOR_BTNFACE when the root window has no host.
  return ::GetSysColorBrush(host ? host->Color() : COLOR_BTNFACE);
}

HBRUSH TControl::ColorsOn(HDC dc, HBRUSH brush) const {
  // Zeroed, so a brush GetObjectW cannot read gives a black background.
  LOGBRUSH lb{};
  ::GetObjectW(brush, sizeof lb, &lb);
  ::SetTextColor(dc, font_.Desc().color);
  ::SetBkColor(dc, lb.lbColor);
  return brush;
}

LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                        DWORD_PTR) {
  auto* self = ObjectOf<TControl>(hwnd);
  // No object yet, or none any more after the destructor unbound it: the message passes straight
  // on.
  if (!self) return ::DefSubclassProc(hwnd, msg, wp, lp);
  // The window's last message: unhooking and clearing hwnd_ here keeps the destructor from
  // destroying a window that is gone.
  if (msg == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
    BindObject(hwnd, nullptr);
    self->hwnd_ = nullptr;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
  }
  return Guarded([&]() -> LRESULT {
    // The control with the focus is always in view, when the form scrolls.
    if (msg == WM_SETFOCUS) {
      if (IControlHost* host = HostOf(hwnd)) host->ScrollIntoView(hwnd);
    }
    LRESULT result = 0;
    // A handled message never reaches the window class.
    if (self->HandleMessage(msg, wp, lp, result)) return result;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
  });
}

}  // namespace toolkit
