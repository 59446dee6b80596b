// The rich edit box, holding plain text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Control.h"
#include "EditMenu.h"

namespace toolkit {

// An item the box's owner adds to the end of its context menu: the caption, whether the item
// shows a check mark (asked each time the menu opens), and what picking it does.
struct TOwnerMenuItem {
  std::wstring caption;  // empty: no item
  std::function<bool()> checked;
  TNotifyEvent onClick;
};

struct RichEditArgs {
  int background = COLOR_WINDOW;  // a system colour index
  bool changeEvents = false;      // raise OnChange (EN_CHANGE)
  DWORD textLimit = 0;            // 0: the control's default limit for typing
};

// A multi-line Unicode rich edit box holding plain text in one font and colour. Word wrap on,
// scroll bars when needed, Enter breaks the line, Tab leaves the box, Escape does nothing.
// The box does its own clipboard work, as plain Unicode text only (the control's own would
// bring in formatting and leave bytes after the text), and has a context menu (right click,
// Shift+F10, the menu key) with Undo, Cut, Copy, Paste, Delete and Select all, and the owner's
// item below them (RichEditEditing.cpp).
class TRichEdit : public TControl {
 public:
  void Create(const ControlArgs& args, const RichEditArgs& extra);

  // The whole text, line breaks as CR LF. `into` keeps its capacity.
  void GetText(std::wstring& into) const;
  std::wstring Text() const {
    std::wstring text;
    GetText(text);
    return text;
  }
  // Replaces the whole text in one go (one change event). A text equal to the box's changes
  // nothing and raises no change event.
  void SetText(std::wstring_view text);
  // Leaves the box holding `text` like SetText, but replaces only the span that differs, with
  // undo off, keeping the scroll position and the selection: a long text being retyped at its
  // end does not jump back to its top.
  void ReplaceText(std::wstring_view text);

  // Empties the box as one step that Ctrl+Z (Undo) takes back. An empty box stays as it is.
  void Clear();

  // The editing commands of the keyboard and the context menu.
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  bool CanUndo() const { return !ReadOnly() && Send(EM_CANUNDO) != 0; }
  bool HasSelection() const;
  // The selected text, line breaks as CR LF.
  std::wstring SelectedText() const;
  // Copy puts exactly the selected text on the clipboard; Cut also removes it (undoably), and
  // does nothing in a read-only box; Paste replaces the selection with the clipboard's plain
  // text, whatever its length, as one step Undo takes back. Nothing happens without a selection
  // (copy, cut, delete) or without text on the clipboard (paste).
  void CopySelection();
  void CutSelection();
  void Paste();
  void DeleteSelection();
  void SelectAll();
  void Undo();
  // Opens the context menu at `at` (screen coordinates) and carries out what is chosen.
  void ShowContextMenu(POINT at);

  TNotifyEvent OnChange;
  // The captions of the context menu's editing commands, and the owner's item below them.
  EditMenuCaptions MenuCaptions;
  TOwnerMenuItem OwnerMenuItem;

  bool HandleCommand(WORD code) override;

 protected:
  void Prepare() override;
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  // Clipboard keys, the context menu and the clipboard messages; true when handled.
  bool HandleEditMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // Where the menu opens when asked for by the keyboard: at the caret, inside the box.
  POINT MenuPointAtCaret() const;
  // Replaces the selection with `text` (CR LF or any other line breaks) as one undoable step.
  void ReplaceSelection(std::wstring_view text);
  // The length of the text as the box counts it (a line break is one character).
  LONG BoxLength() const;
  // The text the box holds, from the copy of the last text the layer put in when the user has
  // not changed it since, otherwise read from the box.
  const std::wstring& Current();
  void Remember();
  void EnsureLimit(size_t length);
  // Has the box draw again what may have changed from `position` on.
  void InvalidateFrom(LONG position) const;

  std::wstring shown_;  // the box's text as the layer last put it in (CR LF form)
  bool shownValid_ = false;
  std::wstring normalized_;  // scratch: the new text in CR LF form
  std::wstring piece_;       // scratch: the replacement span
};

}  // namespace toolkit
