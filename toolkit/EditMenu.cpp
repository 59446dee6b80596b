// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditMenu.h"

namespace toolkit {

// Builds a fresh popup menu on each call and runs it modally; a failed CreatePopupMenu or
// AppendMenuW returns None, the same value as a menu closed without a choice, and Menu destroys
// the handle on every return path.
EditCommand TrackEditMenu(const EditMenuArgs& args) {
  Menu menu(::CreatePopupMenu());
  if (!menu.Get()) return EditCommand::None;
  struct Item {
    EditCommand command;
    const wchar_t* caption;
    bool enabled;
  };
  // Entries with a null caption become separators, one after Undo and one before Select all; each
  // item's id is its EditCommand value, so None (0) is never an item's id.
  const Item items[] = {
      {EditCommand::Undo, args.captions.undo, args.canUndo},
      {EditCommand::None, nullptr, false},
      {EditCommand::Cut, args.captions.cut, args.canCut},
      {EditCommand::Copy, args.captions.copy, args.canCopy},
      {EditCommand::Paste, args.captions.paste, args.canPaste},
      {EditCommand::Delete, args.captions.del, args.canDelete},
      {EditCommand::None, nullptr, false},
      {EditCommand::SelectAll, args.captions.selectAll, args.canSelectAll},
  };
  for (const Item& item : items) {
    const BOOL added = item.caption
                           ? ::AppendMenuW(menu.Get(), MF_STRING | (item.enabled ? 0 : MF_GRAYED),
                                           static_cast<UINT_PTR>(item.command), item.caption)
                           : ::AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    if (!added) return EditCommand::None;
  }
  // The owner's item comes only when a caption is given, after its own separator, checked or not
  // by ownerChecked.
  if (args.ownerCaption &&
      (!::AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr) ||
       !::AppendMenuW(menu.Get(), MF_STRING | (args.ownerChecked ? MF_CHECKED : MF_UNCHECKED),
                      static_cast<UINT_PTR>(EditCommand::OwnerItem), args.ownerCaption))) {
    return EditCommand::None;
  }
  // TPM_RETURNCMD makes the call return the chosen item's id instead of posting WM_COMMAND, and
  // TPM_NONOTIFY sends the owner no menu notifications; a dismissed menu returns 0.
  const BOOL chosen = ::TrackPopupMenu(
      menu.Get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
      args.at.x, args.at.y, 0, args.owner, nullptr);
  // The returned id is cast back to EditCommand, so 0 from a dismissed menu becomes None.
  return static_cast<EditCommand>(chosen);
}

}  // namespace toolkit
