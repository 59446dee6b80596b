// The rich edit box, holding plain text.
#pragma once

#include <string>
#include <string_view>

#include "Control.h"

namespace toolkit {

struct RichEditArgs {
  int background = COLOR_WINDOW;  // a system colour index
  bool changeEvents = false;      // raise OnChange (EN_CHANGE)
  DWORD textLimit = 0;            // 0: the control's default limit for typing
};

// A multi-line Unicode rich edit box holding plain text in one font and colour. Word wrap on,
// scroll bars when needed, Enter breaks the line, Tab leaves the box, Escape does nothing.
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

  TNotifyEvent OnChange;

  bool HandleCommand(WORD code) override;

 protected:
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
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
