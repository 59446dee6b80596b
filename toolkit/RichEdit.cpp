// SPDX-License-Identifier: GPL-3.0-or-later
#include "RichEdit.h"

#include <richedit.h>

#include <algorithm>
#include <cstdlib>

#include "Errors.h"
#include "TextSpan.h"

namespace toolkit {

void TRichEdit::Create(const ControlArgs& args, const RichEditArgs& extra) {
  static const HMODULE library = ::LoadLibraryW(L"riched20.dll");
  if (!library) ThrowLastError("Cannot load riched20.dll");
  CreateControl(args, RICHEDIT_CLASSW,
                ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL,
                WS_EX_CLIENTEDGE);
  const FontDesc& desc = font_.Desc();
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC |
                  CFM_UNDERLINE | CFM_STRIKEOUT;
  format.dwEffects = desc.bold ? CFE_BOLD : 0;
  format.yHeight = ::MulDiv(std::abs(desc.height), 1440, 96);  // twips
  format.crTextColor = desc.color;
  format.bCharSet = desc.charset;
  ::lstrcpynW(format.szFaceName, desc.face, LF_FACESIZE);
  Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  Send(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(::GetSysColor(extra.background)));
  // Word wrap at the window's edge.
  Send(EM_SETTARGETDEVICE, 0, 0);
  if (extra.textLimit) Send(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(extra.textLimit));
  // The box learns of every change from its change event, and empties the control's own undo
  // steps after each (see the class). Not with an undo limit of 0: Wine's control then loses
  // about 300 bytes for every line inserted and deleted.
  undoSteps_ = extra.undoSteps;
  undoBytes_ = extra.undoBytes;
  changeEvents_ = extra.changeEvents;
  Send(EM_SETEVENTMASK, 0, ENM_CHANGE);
  shown_.clear();
  Remember();
}

void TRichEdit::Prepare() {
  // Plain text: one font and colour for all of it. The box takes the mode only while it is
  // empty and has done nothing: setting the font first would leave it a rich text box.
  Send(EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE);
}

void TRichEdit::GetText(std::wstring& into) const {
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
  const LRESULT n = Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length));
  if (n <= 0) {
    into.clear();
    return;
  }
  into.resize(static_cast<size_t>(n) + 1);
  GETTEXTEX get{};
  get.cb = static_cast<DWORD>((static_cast<size_t>(n) + 1) * sizeof(wchar_t));
  get.flags = GT_USECRLF;
  get.codepage = 1200;  // UTF-16
  const LRESULT got =
      Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(into.data()));
  into.resize(static_cast<size_t>(std::max<LRESULT>(0, std::min(got, n))));
}

const std::wstring& TRichEdit::Current() {
  RecordChange();
  return shown_;
}

void TRichEdit::Remember() {
  shownValid_ = true;
  Send(EM_SETMODIFY, FALSE);
}

void TRichEdit::EnsureLimit(size_t length) {
  // Text the program puts in is never cut at the limit meant for typing.
  const auto limit = static_cast<size_t>(Send(EM_GETLIMITTEXT));
  if (length > limit) Send(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(length));
}

void TRichEdit::SetText(std::wstring_view text) {
  NormalizeLineBreaks(text, normalized_);
  if (Current() == normalized_) return;
  EnsureLimit(normalized_.size());
  // The box raises its change event from inside WM_SETTEXT, and the handler may read this box:
  // keep the new text aside first.
  std::wstring newText = normalized_;
  shownValid_ = false;
  {
    const FlagScope program(programmatic_);
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(newText.c_str()));
  }
  shown_.swap(newText);
  Remember();
  EmptyUndo();
}

void TRichEdit::ReplaceText(std::wstring_view text) {
  NormalizeLineBreaks(text, normalized_);
  const std::wstring& before = Current();
  const ChangedSpan span = FindChangedSpan(before, normalized_);
  if (span.start == span.beforeEnd && span.start == span.afterEnd) return;
  EnsureLimit(normalized_.size());

  const auto from = static_cast<LONG>(BoxPosition(before, span.start));
  const auto to = static_cast<LONG>(from + BoxPosition(std::wstring_view(before).substr(span.start),
                                                       span.beforeEnd - span.start));
  piece_.assign(normalized_, span.start, span.afterEnd - span.start);
  const auto pieceLength = static_cast<LONG>(BoxPosition(piece_, piece_.size()));

  POINT scroll{};
  Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  CHARRANGE selection{};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));

  // Not drawn while the selection jumps to the span and back: each jump would scroll the box
  // and paint it.
  const bool visible = IsVisible();
  if (visible) Send(WM_SETREDRAW, FALSE);
  {
    const FlagScope program(programmatic_);
    ReplaceRange(from, to, piece_.c_str(), false);
  }
  // The selection moves with the text after the span; inside the span it goes to its start.
  const LONG delta = pieceLength - (to - from);
  auto moved = [&](LONG pos) { return pos >= to ? pos + delta : std::min(pos, from); };
  CHARRANGE back{moved(selection.cpMin), moved(selection.cpMax)};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&back));
  POINT jumped{};
  Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&jumped));
  if (visible) Send(WM_SETREDRAW, TRUE);
  // Scrolling back also brings the scroll bars up to date with the new text (skipped while the
  // box was not drawn).
  Send(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  if (visible) {
    if (jumped.x != scroll.x || jumped.y != scroll.y) {
      // The box scrolled pixels it had not drawn: draw it all again.
      ::InvalidateRect(hwnd_, nullptr, FALSE);
    } else {
      InvalidateFrom(from);
    }
  }

  shown_.swap(normalized_);
  Remember();
  EmptyUndo();
}

LONG TRichEdit::ShortenSpan(LONG from, LONG to, bool hideChanges) {
  // Wine's rich edit takes time growing with the square of the lines it deletes at once (it
  // joins them one by one, moving every line after each time): 100,000 characters in lines took
  // it three times as long to delete as to insert. In pieces from the end it is quicker than
  // inserting. The pieces go unseen and raise no change event.
  if (to - from <= kDeletePiece) return to;
  const bool redraw = hideChanges && IsVisible();
  if (redraw) Send(WM_SETREDRAW, FALSE);
  {
    const FlagScope quiet(quiet_);
    for (; to - from > kDeletePiece; to -= kDeletePiece) {
      CHARRANGE piece{to - kDeletePiece, to};
      Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&piece));
      Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
  }
  if (redraw) {
    Send(WM_SETREDRAW, TRUE);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  return to;
}

void TRichEdit::ReplaceRange(LONG from, LONG to, const wchar_t* text, bool hideChanges) {
  // The last piece is replaced by `text` as the one change, with its change event.
  CHARRANGE last{from, ShortenSpan(from, to, hideChanges)};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&last));
  Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void TRichEdit::InvalidateFrom(LONG position) const {
  // From the line before the one holding `position` (a word may move back up to it) down.
  const auto line = static_cast<LONG>(Send(EM_EXLINEFROMCHAR, 0, position));
  const auto first =
      static_cast<LONG>(Send(EM_LINEINDEX, static_cast<WPARAM>(std::max(0L, line - 1))));
  POINTL at{};
  Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), first);
  RECT rc;
  ClientRect(rc);
  if (at.y >= rc.bottom) return;  // below what the box shows: nothing to draw
  rc.top = std::max<LONG>(rc.top, at.y);
  ::InvalidateRect(hwnd_, &rc, FALSE);
}

bool TRichEdit::HandleCommand(WORD code) {
  if (code != EN_CHANGE) return false;
  if (quiet_) return true;  // a piece of a change, which raises its own event at its end
  // The history first: the handler may read the box or change it.
  if (!programmatic_) RecordChange();
  if (changeEvents_ && OnChange) OnChange(this);
  return true;
}

bool TRichEdit::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE: {
      // Tab goes to the dialog manager (focus moves on); every other key stays in the box, so
      // Enter breaks the line and neither Enter nor Escape reaches a button. The box's own
      // answer is not asked for: given the message, it switches into a mode where Escape
      // closes the form and Enter presses the default button.
      const auto* key = reinterpret_cast<const MSG*>(lp);
      const bool tab = key && key->message == WM_KEYDOWN && key->wParam == VK_TAB;
      result = DLGC_WANTCHARS | DLGC_WANTARROWS | (key && !tab ? DLGC_WANTMESSAGE : 0);
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (wp == VK_ESCAPE) {
        result = 0;  // Escape in a box does nothing
        return true;
      }
      if (HandleEditMessage(msg, wp, lp, result)) return true;
      if (msg == WM_KEYUP) return false;
      result = Typed(msg, wp, lp);  // Delete, Backspace
      return true;
    case WM_CHAR:
      if (wp == 0x1B) {
        result = 0;
        return true;
      }
      if ((wp >= 0x20 || wp == L'\r') && !ReadOnly()) {
        // A character typed over a long selection: most of it goes in pieces first, and the
        // character replaces the rest, as one change.
        CHARRANGE selection{};
        Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        const LONG length = BoxLength();
        const LONG from = std::clamp(selection.cpMin, 0L, length);
        const LONG to = selection.cpMax < 0 ? length : std::clamp(selection.cpMax, from, length);
        if (to - from > kDeletePiece) {
          RecordChange();
          CHARRANGE rest{from, ShortenSpan(from, to, true)};
          Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&rest));
        }
      }
      result = Typed(msg, wp, lp);
      return true;
    default:
      return HandleEditMessage(msg, wp, lp, result);
  }
}

}  // namespace toolkit
