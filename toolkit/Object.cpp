// SPDX-License-Identifier: GPL-3.0-or-later
#include "Object.h"

#include <string>

#include "Errors.h"
#include "Window.h"

namespace toolkit {
namespace {

// The window property that binds a window to its TObject.
constexpr wchar_t kObjectProp[] = L"toolkit.object";

}  // namespace

// Setting replaces any earlier binding; null removes the property, so lookups give null
// afterwards.
void BindObject(HWND hwnd, TObject* object) {
  if (object)
    ::SetPropW(hwnd, kObjectProp, object);
  else
    ::RemovePropW(hwnd, kObjectProp);
}

// A null window gives null without touching any property.
TObject* BoundObject(HWND hwnd) {
  return hwnd ? static_cast<TObject*>(::GetPropW(hwnd, kObjectProp)) : nullptr;
}

void RegisterTopLevelClass(const wchar_t* name, WNDPROC proc, const char* what) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconW(instance, L"MAINICON");
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  if (!::RegisterClassExW(&wc)) ThrowLastError(std::string("Cannot register ") + what);
}

// window.param becomes lpCreateParams, which the window procedure sees on WM_NCCREATE; a failed
// creation throws with the class name in the message instead of returning null.
HWND CreateWindowOrThrow(const WindowArgs& window) {
  HWND hwnd = ::CreateWindowExW(window.exStyle, window.className, window.text, window.style,
                                window.x, window.y, window.width, window.height, window.parent,
                                window.menu, ::GetModuleHandleW(nullptr), window.param);
  if (!hwnd) ThrowLastError("Cannot create the window " + Utf8(window.className));
  return hwnd;
}

}  // namespace toolkit
