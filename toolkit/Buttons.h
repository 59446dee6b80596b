// SPDX-License-Identifier: GPL-3.0-or-later
// Push buttons with a glyph beside the caption.
#pragma once

#include "Control.h"

namespace toolkit {

enum class TBitBtnKind { Custom, OK, Cancel, Close };

// A push button with a glyph beside its caption, drawn by the layer. Kind OK makes it the form's
// default button (Enter) and gives it the id IDOK, kind Cancel the Escape button (IDCANCEL);
// kind Close closes the form instead of raising OnClick.
class TBitBtn : public TControl, public IPushButton {
 public:
  void Create(const ControlArgs& args, TBitBtnKind kind);
  bool IsDefault() const override { return kind_ == TBitBtnKind::OK; }
  // Whether the button shows the default-button border now.
  bool ShowsDefault() const { return showsDefault_; }
  void ShowDefault(bool on) override;
  void Click() override;

  TNotifyEvent OnClick;

  bool HandleCommand(WORD code) override;
  bool HandleDrawItem(const DRAWITEMSTRUCT& item) override;

 protected:
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void DrawGlyph(HDC dc, const RECT& box) const;
  TBitBtnKind kind_ = TBitBtnKind::Custom;
  bool showsDefault_ = false;
};

}  // namespace toolkit
