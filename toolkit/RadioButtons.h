// SPDX-License-Identifier: GPL-3.0-or-later
// Radio buttons and the group box that holds a group of them.
#pragma once

#include "Control.h"

namespace toolkit {

struct RadioButtonArgs {
  bool startsGroup = false;  // the first button of a new group (WS_GROUP)
};

// One choice of a group; checking it unchecks the others of its parent.
class TRadioButton : public TControl {
 public:
  void Create(const ControlArgs& args, const RadioButtonArgs& extra = {});
  bool Checked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
  void SetChecked(bool checked);

  TNotifyEvent OnClick;

  bool HandleCommand(WORD code) override;
  HBRUSH HandleCtlColor(HDC dc) override;

 protected:
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void SyncTabStops() const;
  // Arrow keys: the focus and the check go to the next (or previous) radio button of the group.
  void MoveInGroup(bool forward);
};

// A framed container for other controls (its children); white inside unless visual styles are
// on, then in the form's colour. Tab and arrow keys go into it (WS_EX_CONTROLPARENT).
class TGroupBox : public TControl {
 public:
  void Create(const ControlArgs& args);
  // Arguments for a child: `args` with the group box as parent.
  ControlArgs Child(ControlArgs args) const {
    args.parent = hwnd_;
    return args;
  }
  HBRUSH Background() const;

 protected:
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

}  // namespace toolkit
