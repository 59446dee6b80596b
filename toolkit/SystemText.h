// SPDX-License-Identifier: GPL-3.0-or-later
// Text from the system for both Windows programs, the window and the command line: the system's
// reason for an error code, and UTF-16 as UTF-8. Needs nothing but kernel32.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace toolkit {

// The system's text for a Win32 error code, in UTF-8 and without its closing full stop and line
// break; "error N" when the system has none.
std::string SystemErrorText(DWORD code);

// UTF-16 to UTF-8.
std::string Utf8(std::wstring_view text);

}  // namespace toolkit
