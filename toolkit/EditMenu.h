// SPDX-License-Identifier: GPL-3.0-or-later
// The context menu of a text box: Undo, Cut, Copy, Paste, Delete, Select all, with the captions
// its owner gives, and below them an item of the owner's, if it has one.
#pragma once

#include <windows.h>

#include "Owner.h"

namespace toolkit {

inline void DestroyMenuHandle(HMENU menu) { ::DestroyMenu(menu); }

// Owns a menu: destroys it (and its submenus) with the holder.
using Menu = Owner<HMENU, &DestroyMenuHandle>;

// The commands of the menu; None when it was closed without a choice.
enum class EditCommand { None, Undo, Cut, Copy, Paste, Delete, SelectAll, OwnerItem };

// The captions of the editing commands, with their access keys (&).
struct EditMenuCaptions {
  const wchar_t* undo = L"&Undo";
  const wchar_t* cut = L"Cu&t";
  const wchar_t* copy = L"&Copy";
  const wchar_t* paste = L"&Paste";
  const wchar_t* del = L"&Delete";
  const wchar_t* selectAll = L"Select &all";
};

// Where the menu opens and which of its items apply (the others are greyed).
struct EditMenuArgs {
  HWND owner = nullptr;  // the box; must belong to the calling thread
  POINT at{0, 0};        // screen coordinates of the menu's top left corner
  bool canUndo = false;
  bool canCut = false;
  bool canCopy = false;
  bool canPaste = false;
  bool canDelete = false;
  bool canSelectAll = false;
  EditMenuCaptions captions;
  // The owner's item, after a separator at the end (OwnerItem); none without a caption.
  const wchar_t* ownerCaption = nullptr;
  bool ownerChecked = false;
};

// Shows the menu and returns the command chosen, once the menu has closed.
EditCommand TrackEditMenu(const EditMenuArgs& args);

}  // namespace toolkit
