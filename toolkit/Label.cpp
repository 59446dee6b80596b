// SPDX-License-Identifier: GPL-3.0-or-later
#include "Label.h"

namespace toolkit {

// Labels never take a tab stop, whatever args asks, and SS_NOPREFIX shows & as written.
void TLabel::Create(const ControlArgs& args) {
  ControlArgs own = args;
  own.tabStop = false;
  CreateControl(own, L"STATIC", SS_LEFT | SS_NOPREFIX);
}

HBRUSH TLabel::HandleCtlColor(HDC dc) { return ColorsOn(dc, FormBrush(hwnd_)); }

}  // namespace toolkit
