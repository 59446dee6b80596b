// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's errors and the text of the error box that shows them.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "SystemText.h"

namespace toolkit {

// A Win32 call that failed: what the layer was doing, and the system's reason for the error code.
// The message is UTF-8, as the error box reads it.
class Error : public std::runtime_error {
 public:
  Error(const std::string& what, DWORD code);
  DWORD Code() const { return code_; }

 private:
  DWORD code_;
};

// Throws Error for `what` with the calling thread's last error code.
[[noreturn]] void ThrowLastError(const std::string& what);

// The text of an error box: `message` with a full stop added when its last character sorts after
// '.' (so "Out of memory" gets one, "Done." and "Stop!" do not).
std::wstring ErrorBoxText(std::wstring message);

// UTF-8 (or, failing that, the ANSI code page) to UTF-16, for exception messages.
std::wstring WidenMessage(const char* message);

}  // namespace toolkit
