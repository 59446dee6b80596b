// SPDX-License-Identifier: GPL-3.0-or-later
// A line of static text.
#pragma once

#include "Control.h"

namespace toolkit {

// A line of static text in the form's colour.
class TLabel : public TControl {
 public:
  void Create(const ControlArgs& args);
  HBRUSH HandleCtlColor(HDC dc) override;
};

}  // namespace toolkit
