// SPDX-License-Identifier: GPL-3.0-or-later
// The objects behind the layer's windows: the one link from a window to its object, and the walk
// over a window's children by the kind of their objects.
#pragma once

#include <windows.h>

#include <functional>

namespace toolkit {

// Base of every object the layer hands to event handlers as their sender.
class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Binds a window to the object that handles it (null unbinds). A window property: set when the
// layer makes the window, removed when the window goes.
void BindObject(HWND hwnd, TObject* object);
TObject* BoundObject(HWND hwnd);

// The object of kind T behind `hwnd`, or null (no object, or one of another kind).
template <class T>
T* ObjectOf(HWND hwnd) {
  return dynamic_cast<T*>(BoundObject(hwnd));
}

// Calls `fn(HWND)` for each child window of `parent`, in Z order (the order Tab visits them in).
template <class Fn>
void ForEachChildWindow(HWND parent, Fn&& fn) {
  for (HWND w = ::GetWindow(parent, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) fn(w);
}

// Calls `fn(T&)` for each child window of `parent` whose object is a T, in Z order.
template <class T, class Fn>
void ForEachChild(HWND parent, Fn&& fn) {
  ForEachChildWindow(parent, [&fn](HWND w) {
    if (T* object = ObjectOf<T>(w)) fn(*object);
  });
}

}  // namespace toolkit
