// SPDX-License-Identifier: GPL-3.0-or-later
// The rich edit box, holding plain text.
#pragma once

#include <cstddef>
#include <deque>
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
  // The undo history: at most this many steps, and text of at most this many bytes beyond its
  // newest step (a paste, cut or clear stays undoable however large).
  size_t undoSteps = 100;
  size_t undoBytes = size_t{4} << 20;
};

// A multi-line Unicode rich edit box holding plain text in one font and colour. Word wrap on,
// scroll bars when needed, Enter breaks the line, Tab leaves the box, Escape does nothing.
// The box does its own clipboard work, as plain Unicode text only (the control's own would
// bring in formatting and leave bytes after the text), and has a context menu (right click,
// Shift+F10, the menu key) with Undo, Cut, Copy, Paste, Delete and Select all, and the owner's
// item below them (RichEditEditing.cpp).
//
// Undo and redo are the box's own, not the control's: the control keeps every step's text and
// layout records with no bound in bytes, and under Wine a day of large pastes and clears filled
// the heap with them. The box keeps each step as the text it took out and the length of what it
// put in, found by comparing the text before and after each change, and empties the control's
// record after each change; typed characters that follow on from each other are one step. Text
// the program puts in (SetText, ReplaceText) empties the history, as it does the control's.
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
  bool CanUndo() const { return !ReadOnly() && !undo_.empty(); }
  bool CanRedo() const { return !ReadOnly() && !redo_.empty(); }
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
  // Take back the last step, or bring back the last one taken back (Ctrl+Z, Ctrl+Y, EM_UNDO,
  // EM_REDO, WM_UNDO).
  void Undo();
  void Redo();
  // Forgets every step (EM_EMPTYUNDOBUFFER).
  void EmptyUndo();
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
  // Deletes all but the first kDeletePiece characters of [from, to) (box positions), in pieces
  // from its end (see the definition), without change events; hidden from view while they go
  // when `hideChanges` (the caller may have hidden them already). Returns the span's new end.
  LONG ShortenSpan(LONG from, LONG to, bool hideChanges);
  // Replaces [from, to) with `text` as one change: a long span shortened first.
  void ReplaceRange(LONG from, LONG to, const wchar_t* text, bool hideChanges = true);
  static constexpr LONG kDeletePiece = 8192;
  // The length of the text as the box counts it (a line break is one character).
  LONG BoxLength() const;
  // The text the box holds, from the copy of the last text the layer put in when the user has
  // not changed it since, otherwise read from the box.
  const std::wstring& Current();
  void Remember();
  void EnsureLimit(size_t length);
  // Has the box draw again what may have changed from `position` on.
  void InvalidateFrom(LONG position) const;

  // Sets a flag for a scope and puts it back after it.
  class FlagScope {
   public:
    explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag = true; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

   private:
    bool& flag_;
    bool old_;
  };

  // A step of the undo history, on the text in CR LF form: `insertedLength` characters at `at`
  // replaced `removed`. Taking it back puts `removed` in their place.
  struct UndoStep {
    size_t at = 0;
    std::wstring removed;
    size_t insertedLength = 0;
    bool typed = false;  // a keystroke's change, which the next keystroke's may join
  };
  // Compares the box's text with shown_ and, when it changed, records the change as a step
  // (unless the program made it) and takes the new text into shown_.
  void RecordChange();
  void PushStep(UndoStep step);
  static bool JoinTyped(UndoStep& last, const UndoStep& next);
  // Takes back the newest step of `from` and puts its inverse on `to`.
  void ApplyStep(std::deque<UndoStep>& from, std::deque<UndoStep>& to);
  // Drops the oldest steps beyond the limits, never the newest.
  void TrimHistory();
  static size_t StepBytes(const UndoStep& step);
  // Runs the control's own handling of a key, marking the change it makes as typed.
  LRESULT Typed(UINT msg, WPARAM wp, LPARAM lp);

  std::wstring shown_;  // the box's text as the layer last saw it (CR LF form)
  bool shownValid_ = false;
  std::wstring after_;  // scratch: the box's text after a change
  std::deque<UndoStep> undo_;
  std::deque<UndoStep> redo_;
  size_t undoHeld_ = 0;  // bytes the steps of both hold
  size_t undoSteps_ = 100;
  size_t undoBytes_ = 0;
  bool changeEvents_ = false;
  bool programmatic_ = false;  // the program is putting text in: no step
  bool applying_ = false;      // undo or redo is changing the text: no new step
  bool typing_ = false;        // the control is handling a key
  bool quiet_ = false;         // a change goes in pieces: no change event until the last
  bool joinable_ = false;      // the newest step was one keystroke's, which the next may join
  std::wstring normalized_;    // scratch: the new text in CR LF form
  std::wstring piece_;         // scratch: the replacement span
};

}  // namespace toolkit
