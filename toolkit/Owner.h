// SPDX-License-Identifier: GPL-3.0-or-later
// The one owner of the layer's system handles (GDI objects, menus, registry keys): it gives its
// handle back to the system when it goes.
#pragma once

namespace toolkit {

// Owns one handle and releases it with `Release` (a function of ours, so that its address is a
// constant) when the holder goes or takes another handle. Not copyable.
template <class Handle, auto Release>
class Owner {
 public:
  Owner() = default;
  explicit Owner(Handle handle) : handle_(handle) {}
  ~Owner() { Reset(); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  Handle Get() const { return handle_; }
  void Reset(Handle handle = nullptr) {
    if (handle_) Release(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

}  // namespace toolkit
