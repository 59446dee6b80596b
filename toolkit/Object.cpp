// SPDX-License-Identifier: GPL-3.0-or-later
#include "Object.h"

#include "Errors.h"
#include "Window.h"

namespace toolkit {
namespace {

// The window property that binds a window to its TObject.
constexpr wchar_t kObjectProp[] = L"toolkit.object";

}  // namespace

void BindObject(HWND hwnd, TObject* object) {
  if (object)
    ::SetPropW(hwnd, kObjectProp, object);
  else
    ::RemovePropW(hwnd, kObjectProp);
}

TObject* BoundObject(HWND hwnd) {
  return hwnd ? static_cast<TObject*>(::GetPropW(hwnd, kObjectProp)) : nullptr;
}

HWND CreateWindowOrThrow(const WindowArgs& window) {
  HWND hwnd = ::CreateWindowExW(window.exStyle, window.className, window.text, window.style,
                                window.x, window.y, window.width, window.height, window.parent,
                                window.menu, ::GetModuleHandleW(nullptr), window.param);
  if (!hwnd) ThrowLastError("Cannot create the window " + Utf8(window.className));
  return hwnd;
}

}  // namespace toolkit
