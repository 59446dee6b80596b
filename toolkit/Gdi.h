// SPDX-License-Identifier: GPL-3.0-or-later
// Owners of GDI objects: each object the layer makes is deleted by its holder, and each object
// selected into a device context is taken out again by its holder.
#pragma once

#include <windows.h>

#include <utility>

#include "Owner.h"

namespace toolkit {

inline void DeleteGdiObject(HGDIOBJ object) { ::DeleteObject(object); }

// Owns one GDI object (a pen, brush or font) and deletes it.
template <class Handle>
using GdiObject = Owner<Handle, &DeleteGdiObject>;

using Pen = GdiObject<HPEN>;
using Brush = GdiObject<HBRUSH>;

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

}  // namespace toolkit
