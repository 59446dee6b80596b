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

HWND CreateWindowOrThrow(const WindowSpec& spec) {
  HWND hwnd = ::CreateWindowExW(spec.exStyle, spec.className, spec.text, spec.style, spec.x, spec.y,
                                spec.width, spec.height, spec.parent, spec.menu,
                                ::GetModuleHandleW(nullptr), spec.param);
  if (!hwnd) ThrowLastError("Cannot create the window " + Utf8(spec.className));
  return hwnd;
}

}  // namespace toolkit
