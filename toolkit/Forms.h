// SPDX-License-Identifier: GPL-3.0-or-later
// Forms and the application object, the include of a program's units: the application and its
// message loop (Application.h), the form (Form.h) and its checkable system menu items
// (SystemMenuItem.h).
#pragma once

#include "Application.h"
#include "Form.h"
#include "SystemMenuItem.h"
