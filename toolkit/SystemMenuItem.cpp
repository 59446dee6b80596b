// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemMenuItem.h"

#include <stdexcept>

#include "Form.h"

namespace toolkit {

// Checks the id, adds a separator before the form's first item only (the form's item list is empty
// only then), appends the item, then records the window and id and registers itself with the form.
// A system refusal returns false before anything is recorded, so the form never lists an item that
// is not in the menu.
bool TSystemMenuItem::Create(TForm& form, UINT id, const wchar_t* caption) {
  // For example, 0x0010 and 0xEFF0 pass, while 0x0011 (low bits set), 0xF000 and 0 throw.
  if (id == 0 || id >= 0xF000 || (id & 0xF) != 0) {
    throw std::invalid_argument("system menu item id out of range");
  }
  HMENU menu = ::GetSystemMenu(form.Handle(), FALSE);
  if (!menu) return false;
  if (form.systemMenuItems_.empty() && !::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) {
    return false;
  }
  if (!::AppendMenuW(menu, MF_STRING | MF_UNCHECKED, id, caption)) return false;
  form_ = form.Handle();
  id_ = id;
  form.systemMenuItems_.push_back(this);
  return true;
}

bool TSystemMenuItem::Checked() const {
  const UINT state = ::GetMenuState(::GetSystemMenu(form_, FALSE), id_, MF_BYCOMMAND);
  // GetMenuState gives -1 when the item is not in the menu; that reads as unchecked.
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void TSystemMenuItem::SetChecked(bool checked) {
  ::CheckMenuItem(::GetSystemMenu(form_, FALSE), id_,
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void TSystemMenuItem::Click() {
  // Does not toggle the check; the handler decides it with SetChecked.
  if (OnClick) OnClick(this);
}

}  // namespace toolkit
