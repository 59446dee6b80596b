// SPDX-License-Identifier: GPL-3.0-or-later
// A checkable item of a form's system menu.
#pragma once

#include <windows.h>

#include "Object.h"

namespace toolkit {

class TForm;

// A checkable item of a form's system menu (Alt+Space, or the icon at the left of the title
// bar), after a separator below the system's own items. Picking it raises OnClick; the handler
// sets the check. The item lasts as long as the form's window.
class TSystemMenuItem : public TObject {
 public:
  // `id` must be below 0xF000 with its low four bits zero: the system keeps the rest for its
  // own commands and uses the low bits of WM_SYSCOMMAND.
  bool Create(TForm& form, UINT id, const wchar_t* caption);
  UINT Id() const { return id_; }
  bool Checked() const;
  void SetChecked(bool checked);
  void Click();

  TNotifyEvent OnClick;

 private:
  HWND form_ = nullptr;
  UINT id_ = 0;
};

}  // namespace toolkit
