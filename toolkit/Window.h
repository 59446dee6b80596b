// SPDX-License-Identifier: GPL-3.0-or-later
// A window handle with the few calls the layer makes on it, each a one-line wrapper, and the one
// place the layer makes windows.
#pragma once

#include <windows.h>

namespace toolkit {

// Holds an HWND without owning it: copying copies the handle, destroying the holder leaves the
// window alone. Calls report success as bool.
class CWindow {
 public:
  CWindow(HWND hwnd = nullptr) : hwnd_(hwnd) {}

  HWND Handle() const { return hwnd_; }
  operator HWND() const { return hwnd_; }
  void Attach(HWND hwnd) { hwnd_ = hwnd; }

  LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
    return ::SendMessageW(hwnd_, msg, wp, lp);
  }
  bool Show(int cmd) const { return ::ShowWindow(hwnd_, cmd) != FALSE; }
  bool IsVisible() const { return ::IsWindowVisible(hwnd_) != FALSE; }
  bool IsIconic() const { return ::IsIconic(hwnd_) != FALSE; }
  bool IsEnabled() const { return ::IsWindowEnabled(hwnd_) != FALSE; }
  bool Invalidate(bool erase = true) const { return ::InvalidateRect(hwnd_, nullptr, erase); }
  bool SetText(const wchar_t* text) const { return ::SetWindowTextW(hwnd_, text) != FALSE; }
  HWND SetFocus() const { return ::SetFocus(hwnd_); }
  HWND Parent() const { return ::GetParent(hwnd_); }
  LONG_PTR Style() const { return ::GetWindowLongPtrW(hwnd_, GWL_STYLE); }
  void SetStyle(LONG_PTR style) const { ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style); }
  int Id() const { return ::GetDlgCtrlID(hwnd_); }
  bool ClientRect(RECT& rc) const { return ::GetClientRect(hwnd_, &rc) != FALSE; }
  void SetFont(HFONT font, bool redraw = true) const {
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
  }
  bool Destroy() {
    const bool ok = hwnd_ != nullptr && ::DestroyWindow(hwnd_) != FALSE;
    hwnd_ = nullptr;
    return ok;
  }

 protected:
  HWND hwnd_;
};

// What a window is made from: CreateWindowExW's arguments, position and size in pixels.
struct WindowArgs {
  DWORD exStyle = 0;
  const wchar_t* className = L"";
  const wchar_t* text = L"";
  DWORD style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  HWND parent = nullptr;
  HMENU menu = nullptr;  // a child's id
  void* param = nullptr;
};

// Registers a class of this program's top-level windows: double clicks, the arrow cursor and
// the program's icon (resource MAINICON) in the title bar and on the task-bar button. Throws
// Error, saying `what` could not be registered, when the system refuses.
void RegisterTopLevelClass(const wchar_t* name, WNDPROC proc, const char* what);

// Makes a window of this program's module. Throws Error, with the system's reason, when the
// window cannot be made; every window of the layer is made here.
HWND CreateWindowOrThrow(const WindowArgs& window);

}  // namespace toolkit
