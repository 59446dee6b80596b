// The editing commands of TRichEdit: clipboard, context menu, undoable clearing.
#include <richedit.h>

#include <algorithm>

#include "Clipboard.h"
#include "EditMenu.h"
#include "RichEdit.h"
#include "TextSpan.h"

namespace toolkit {
namespace {

bool KeyDown(int vk) { return ::GetKeyState(vk) < 0; }

}  // namespace

LONG TRichEdit::BoxLength() const {
  GETTEXTLENGTHEX length{GTL_PRECISE | GTL_NUMCHARS, 1200};
  return static_cast<LONG>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length)));
}

bool TRichEdit::HasSelection() const {
  CHARRANGE selection{};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  // The box's closing paragraph mark may be selected too; it is no text.
  const LONG length = BoxLength();
  return std::min(selection.cpMin, length) != std::min(selection.cpMax, length);
}

std::wstring TRichEdit::SelectedText() const {
  CHARRANGE selection{};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  const LONG length = BoxLength();
  TEXTRANGEW range{};
  range.chrg.cpMin = std::clamp(selection.cpMin, 0L, length);
  range.chrg.cpMax = selection.cpMax < 0 ? length : std::clamp(selection.cpMax, 0L, length);
  if (range.chrg.cpMax <= range.chrg.cpMin) return {};
  // The box gives each line break of the range as one CR.
  std::wstring raw(static_cast<size_t>(range.chrg.cpMax - range.chrg.cpMin) + 1, L'\0');
  range.lpstrText = raw.data();
  const LRESULT got = Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  raw.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(raw.size()))));
  std::wstring text;
  NormalizeLineBreaks(raw, text);
  return text;
}

void TRichEdit::ReplaceSelection(std::wstring_view text) {
  std::wstring normalized;
  NormalizeLineBreaks(text, normalized);
  // Whatever the box's limit for typing, what the user pastes comes in whole.
  EnsureLimit(static_cast<size_t>(BoxLength()) + normalized.size());
  // The change event comes from inside EM_REPLACESEL, and its handler may read this box.
  shownValid_ = false;
  Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(normalized.c_str()));
}

void TRichEdit::CopySelection() {
  if (!HasSelection()) return;
  PutClipboardText(hwnd_, SelectedText());
}

void TRichEdit::CutSelection() {
  if (ReadOnly() || !HasSelection()) return;
  // The text leaves the box only once it is on the clipboard.
  if (PutClipboardText(hwnd_, SelectedText())) ReplaceSelection(L"");
}

void TRichEdit::Paste() {
  if (ReadOnly()) return;
  std::wstring text;
  if (GetClipboardText(hwnd_, text)) ReplaceSelection(text);
}

void TRichEdit::DeleteSelection() {
  if (ReadOnly() || !HasSelection()) return;
  ReplaceSelection(L"");
}

void TRichEdit::SelectAll() {
  CHARRANGE all{0, -1};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
}

void TRichEdit::Undo() {
  if (!CanUndo()) return;
  shownValid_ = false;
  Send(EM_UNDO);
}

void TRichEdit::Clear() {
  if (BoxLength() == 0) return;
  SelectAll();
  shownValid_ = false;
  Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
  shown_.clear();
  Remember();
}

POINT TRichEdit::MenuPointAtCaret() const {
  RECT client;
  ClientRect(client);
  POINT at{};
  if (!::GetCaretPos(&at) || !::PtInRect(&client, at)) at = {client.left, client.top};
  // Below the caret's line, as a menu opened by a click there would be.
  at.y = std::min<LONG>(at.y + Scale(-font_.Desc().height), client.bottom);
  ::ClientToScreen(hwnd_, &at);
  return at;
}

void TRichEdit::ShowContextMenu(POINT at) {
  if (::GetFocus() != hwnd_) SetFocus();
  EditMenuArgs args;
  args.owner = hwnd_;
  args.at = at;
  args.captions = MenuCaptions;
  const bool selection = HasSelection();
  const bool writable = !ReadOnly();
  CHARRANGE range{};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  const LONG length = BoxLength();
  args.canUndo = CanUndo();
  args.canCut = writable && selection;
  args.canCopy = selection;
  args.canPaste = writable && ClipboardHasText();
  args.canDelete = writable && selection;
  args.canSelectAll = length > 0 && (range.cpMin > 0 || (range.cpMax >= 0 && range.cpMax < length));
  if (!OwnerMenuItem.caption.empty()) {
    args.ownerCaption = OwnerMenuItem.caption.c_str();
    args.ownerChecked = OwnerMenuItem.checked && OwnerMenuItem.checked();
  }
  switch (TrackEditMenu(args)) {
    case EditCommand::Undo:
      Undo();
      break;
    case EditCommand::Cut:
      CutSelection();
      break;
    case EditCommand::Copy:
      CopySelection();
      break;
    case EditCommand::Paste:
      Paste();
      break;
    case EditCommand::Delete:
      DeleteSelection();
      break;
    case EditCommand::SelectAll:
      SelectAll();
      break;
    case EditCommand::OwnerItem:
      if (OwnerMenuItem.onClick) OwnerMenuItem.onClick(this);
      break;
    case EditCommand::None:
      break;
  }
}

bool TRichEdit::HandleEditMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COPY:
      CopySelection();
      result = 0;
      return true;
    case WM_CUT:
      CutSelection();
      result = 0;
      return true;
    case WM_PASTE:
    case EM_PASTESPECIAL:
      Paste();
      result = 0;
      return true;
    case WM_KEYDOWN: {
      // Ctrl+Alt is AltGr on many layouts: those keys type characters.
      const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT), alt = KeyDown(VK_MENU);
      if (alt) return false;
      if (ctrl && (wp == 'C' || (wp == VK_INSERT && !shift))) {
        CopySelection();
      } else if ((ctrl && wp == 'X') || (shift && !ctrl && wp == VK_DELETE)) {
        CutSelection();
      } else if ((ctrl && wp == 'V') || (shift && !ctrl && wp == VK_INSERT)) {
        Paste();
      } else if (wp == VK_APPS) {
        ShowContextMenu(MenuPointAtCaret());
      } else {
        return false;
      }
      result = 0;
      return true;
    }
    case WM_KEYUP:
      if (wp != VK_APPS) return false;
      result = 0;  // the menu opened on the key's press
      return true;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Shift+F10 opens the context menu (instead of the window's menu bar).
      if (wp != VK_F10 || !KeyDown(VK_SHIFT)) return false;
      if (msg == WM_SYSKEYDOWN) ShowContextMenu(MenuPointAtCaret());
      result = 0;
      return true;
    case WM_CONTEXTMENU: {
      if (lp == -1) {  // from the keyboard
        ShowContextMenu(MenuPointAtCaret());
        result = 0;
        return true;
      }
      const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // On a scroll bar, the scroll bar's own menu.
      if (Send(WM_NCHITTEST, 0, lp) != HTCLIENT) return false;
      ShowContextMenu(at);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace toolkit
