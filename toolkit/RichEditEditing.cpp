// SPDX-License-Identifier: GPL-3.0-or-later
// The editing commands of TRichEdit: clipboard, context menu, undoable clearing, the undo
// history.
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
  CHARRANGE selection{};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  // The box's closing paragraph mark may be selected too; it stays.
  const LONG length = BoxLength();
  const LONG from = std::clamp(selection.cpMin, 0L, length);
  const LONG to = selection.cpMax < 0 ? length : std::clamp(selection.cpMax, from, length);
  // The change event, from inside the replacement, records the step.
  RecordChange();
  ReplaceRange(from, to, normalized.c_str());
  RecordChange();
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

void TRichEdit::Clear() {
  if (BoxLength() == 0) return;
  RecordChange();
  ReplaceRange(0, BoxLength(), L"");
  RecordChange();
}

// ---- The undo history

void TRichEdit::Undo() {
  if (CanUndo()) ApplyStep(undo_, redo_);
}

void TRichEdit::Redo() {
  if (CanRedo()) ApplyStep(redo_, undo_);
}

void TRichEdit::EmptyUndo() {
  CallDefault(EM_EMPTYUNDOBUFFER, 0, 0);
  undo_.clear();
  redo_.clear();
  undoHeld_ = 0;
  joinable_ = false;
}

size_t TRichEdit::StepBytes(const UndoStep& step) {
  return sizeof step + step.removed.capacity() * sizeof(wchar_t);
}

LRESULT TRichEdit::Typed(UINT msg, WPARAM wp, LPARAM lp) {
  const FlagScope typing(typing_);
  return CallDefault(msg, wp, lp);
}

void TRichEdit::RecordChange() {
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
  if (shownValid_ && Send(EM_GETMODIFY) == 0 &&
      static_cast<size_t>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length))) ==
          shown_.size()) {
    return;  // nothing changed since the text was last seen
  }
  if (!shownValid_) {
    // Nothing to compare with: the steps before no longer fit the text.
    GetText(shown_);
    Remember();
    EmptyUndo();
    return;
  }
  // The control's record of the change is not needed: the step below is the box's own.
  CallDefault(EM_EMPTYUNDOBUFFER, 0, 0);
  GetText(after_);
  const ChangedSpan span = FindChangedSpan(shown_, after_);
  if (!applying_ && (span.beforeEnd != span.start || span.afterEnd != span.start)) {
    UndoStep step;
    step.at = span.start;
    step.removed.assign(shown_, span.start, span.beforeEnd - span.start);
    step.insertedLength = span.afterEnd - span.start;
    step.typed = typing_;
    PushStep(std::move(step));
  }
  shown_.swap(after_);
  Remember();
}

void TRichEdit::PushStep(UndoStep step) {
  // A new change: what was taken back cannot be brought back any more.
  for (const UndoStep& old : redo_) undoHeld_ -= StepBytes(old);
  redo_.clear();
  // One character, a surrogate pair or a line break.
  const bool keystroke = step.typed && step.removed.size() + step.insertedLength <= 2;
  if (keystroke && joinable_ && !undo_.empty()) {
    UndoStep& last = undo_.back();
    const size_t before = StepBytes(last);
    if (JoinTyped(last, step)) {
      undoHeld_ = undoHeld_ - before + StepBytes(last);
      TrimHistory();
      return;
    }
  }
  joinable_ = keystroke;
  undoHeld_ += StepBytes(step);
  undo_.push_back(std::move(step));
  TrimHistory();
}

bool TRichEdit::JoinTyped(UndoStep& last, const UndoStep& next) {
  if (last.insertedLength > 0) {
    // Typing on after what was typed.
    if (next.removed.empty() && next.at == last.at + last.insertedLength) {
      last.insertedLength += next.insertedLength;
      return true;
    }
    // Backspace over what was typed.
    if (next.insertedLength == 0 && next.at >= last.at &&
        next.at + next.removed.size() == last.at + last.insertedLength) {
      last.insertedLength -= next.removed.size();
      return true;
    }
    return false;
  }
  if (next.insertedLength != 0) return false;
  if (next.at + next.removed.size() == last.at) {  // Backspace on
    last.removed.insert(0, next.removed);
    last.at = next.at;
    return true;
  }
  if (next.at == last.at) {  // Delete on
    last.removed += next.removed;
    return true;
  }
  return false;
}

void TRichEdit::TrimHistory() {
  if (undoSteps_ == 0) {
    EmptyUndo();  // undo is off
    return;
  }
  while (undo_.size() > 1 && (undo_.size() > undoSteps_ || undoHeld_ > undoBytes_)) {
    undoHeld_ -= StepBytes(undo_.front());
    undo_.pop_front();
  }
  while (undoHeld_ > undoBytes_ && !redo_.empty() && undo_.size() + redo_.size() > 1) {
    undoHeld_ -= StepBytes(redo_.front());
    redo_.pop_front();
  }
}

void TRichEdit::ApplyStep(std::deque<UndoStep>& from, std::deque<UndoStep>& to) {
  RecordChange();  // a change not yet seen comes first (and empties the redo steps)
  if (from.empty()) return;
  UndoStep step = std::move(from.back());
  from.pop_back();
  undoHeld_ -= StepBytes(step);
  joinable_ = false;
  const std::wstring_view text = shown_;
  if (step.at + step.insertedLength > text.size()) {
    EmptyUndo();  // the history no longer fits the text
    return;
  }
  UndoStep inverse;
  inverse.at = step.at;
  inverse.removed.assign(text.substr(step.at, step.insertedLength));
  inverse.insertedLength = step.removed.size();

  const auto start = static_cast<LONG>(BoxPosition(text, step.at));
  CHARRANGE range{
      start, static_cast<LONG>(start + BoxPosition(text.substr(step.at), step.insertedLength))};
  EnsureLimit(text.size() - step.insertedLength + step.removed.size());
  {
    // The change event comes from inside the replacement; its handler may read the box.
    const FlagScope applying(applying_);
    ReplaceRange(range.cpMin, range.cpMax, step.removed.c_str());
    RecordChange();
  }
  // The caret after what came back, as the user left it.
  const auto end = static_cast<LONG>(start + BoxPosition(step.removed, step.removed.size()));
  range = {end, end};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  Send(EM_SCROLLCARET);

  undoHeld_ += StepBytes(inverse);
  to.push_back(std::move(inverse));
  TrimHistory();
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
    case WM_UNDO:
    case EM_UNDO:
      result = CanUndo() ? TRUE : FALSE;
      Undo();
      return true;
    case EM_REDO:
      result = CanRedo() ? TRUE : FALSE;
      Redo();
      return true;
    case EM_CANUNDO:
      result = undo_.empty() ? FALSE : TRUE;
      return true;
    case EM_CANREDO:
      result = redo_.empty() ? FALSE : TRUE;
      return true;
    case EM_EMPTYUNDOBUFFER:
      EmptyUndo();
      result = 0;
      return true;
    case EM_SETUNDOLIMIT:
      // As the control: a negative limit is the default, and 0 turns undo off.
      undoSteps_ = static_cast<int>(wp) < 0 ? RichEditArgs{}.undoSteps : static_cast<size_t>(wp);
      TrimHistory();
      result = static_cast<LRESULT>(undoSteps_);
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
      } else if ((wp == VK_DELETE || wp == VK_BACK) && !shift && HasSelection()) {
        DeleteSelection();  // in pieces, when long (ReplaceRange)
      } else if (ctrl && !shift && wp == 'Z') {
        Undo();
      } else if (ctrl && !shift && wp == 'Y') {
        Redo();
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
