// SPDX-License-Identifier: GPL-3.0-or-later
#include "RadioButtons.h"

#include <algorithm>
#include <vector>

namespace toolkit {

void TRadioButton::Create(const ControlArgs& args, const RadioButtonArgs& extra) {
  ControlArgs own = args;
  own.tabStop = false;  // only the checked one of a group is a tab stop
  CreateControl(own, L"BUTTON", BS_AUTORADIOBUTTON | (extra.startsGroup ? WS_GROUP : 0));
}

void TRadioButton::SetChecked(bool checked) {
  // Every other TRadioButton under the same parent is unchecked, whatever WS_GROUP says, so each
  // parent holds at most one checked button.
  Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
  if (checked) {
    ForEachChild<TRadioButton>(Parent(), [this](TRadioButton& other) {
      if (&other != this) other.Send(BM_SETCHECK, BST_UNCHECKED);
    });
  }
  SyncTabStops();
}

// The checked button becomes a tab stop and the others stop being one, so Tab enters the group at
// its checked button.
void TRadioButton::SyncTabStops() const {
  ForEachChild<TRadioButton>(Parent(), [](TRadioButton& radio) {
    const LONG_PTR style = radio.Style();
    const LONG_PTR wanted = radio.Checked() ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    if (wanted != style) radio.SetStyle(wanted);
  });
}

bool TRadioButton::HandleCommand(WORD code) {
  // BS_AUTORADIOBUTTON has already checked this button when BN_CLICKED comes; the tab stops follow
  // before OnClick runs.
  if (code != BN_CLICKED) return false;
  SyncTabStops();
  if (OnClick) OnClick(this);
  return true;
}

bool TRadioButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  const auto isArrow = [](WPARAM key) {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
  };
  switch (msg) {
    case WM_GETDLGCODE: {
      // The arrow keys are handled here: the dialog manager's walk through the group does not
      // stop at the end of a group inside a group box.
      result = CallDefault(msg, wp, lp);
      const auto* key = reinterpret_cast<const MSG*>(lp);
      if (key && key->message == WM_KEYDOWN && isArrow(key->wParam)) result |= DLGC_WANTARROWS;
      return true;
    }
    case WM_KEYDOWN:
      if (!isArrow(wp)) return false;
      MoveInGroup(wp == VK_DOWN || wp == VK_RIGHT);
      result = 0;
      return true;
    default:
      return false;
  }
}

void TRadioButton::MoveInGroup(bool forward) {
  std::vector<TRadioButton*> group;
  // The group is every visible, enabled radio button of the parent, in Z order.
  ForEachChild<TRadioButton>(Parent(), [&group](TRadioButton& radio) {
    if (radio.IsVisible() && radio.IsEnabled()) group.push_back(&radio);
  });
  const auto self = std::find(group.begin(), group.end(), this);
  if (group.size() < 2 || self == group.end()) return;
  const size_t index = static_cast<size_t>(self - group.begin());
  // Wraps at both ends: of three buttons, back from the first gives (0 + 2) % 3 = 2, the last.
  TRadioButton* next = group[(index + (forward ? 1 : group.size() - 1)) % group.size()];
  next->SetFocus();
  // BM_CLICK goes through BN_CLICKED, so check, tab stops and OnClick follow as for a mouse click;
  // a button already checked is not clicked again.
  if (!next->Checked()) next->Send(BM_CLICK);
}

HBRUSH TRadioButton::HandleCtlColor(HDC dc) {
  // Inside a group box the text is drawn on the group box's background, else on the form's.
  auto* group = ObjectOf<TGroupBox>(Parent());
  return ColorsOn(dc, group ? group->Background() : FormBrush(hwnd_));
}

void TGroupBox::Create(const ControlArgs& args) {
  ControlArgs own = args;
  own.tabStop = false;
  // WS_EX_CONTROLPARENT lets Tab and the dialog manager reach its children; WS_CLIPCHILDREN keeps
  // its own painting off them.
  CreateControl(own, L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

HBRUSH TGroupBox::Background() const {
  return VisualStylesOn() ? FormBrush(hwnd_) : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

bool TGroupBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      ClientRect(rc);
      ::FillRect(reinterpret_cast<HDC>(wp), &rc, Background());
      result = 1;
      return true;
    }
    // Colour requests from the children go to Reflect first; one the group box makes for itself
    // gets its font colour on a transparent background.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // The group box paints itself with what the form answers; its children ask it.
      if (Reflect(msg, wp, lp, result)) return true;
      ::SetTextColor(reinterpret_cast<HDC>(wp), font_.Desc().color);
      ::SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      result = reinterpret_cast<LRESULT>(Background());
      return true;
    case WM_COMMAND:
    case WM_DRAWITEM:
      return Reflect(msg, wp, lp, result);
    default:
      return false;
  }
}

}  // namespace toolkit
