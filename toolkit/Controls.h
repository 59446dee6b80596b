// SPDX-License-Identifier: GPL-3.0-or-later
// The controls a form is made of, one header per family; a form's unit includes this one.
#pragma once

#include "Buttons.h"
#include "Label.h"
#include "RadioButtons.h"
#include "RichEdit.h"

namespace toolkit {

// The form's component for Windows XP visual styles. The manifest that asks for version 6 of the
// common controls is in the program's resources (app/zoriven.rc), so this component does
// nothing at run time; it stays so the form lists the components it is made of.
class TXPManifest : public TObject {};

}  // namespace toolkit
