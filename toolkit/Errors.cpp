// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"

namespace toolkit {

// The message is what, then ": ", then the system's text, e.g. "Cannot open x: " followed by the
// text for ERROR_FILE_NOT_FOUND; the number itself is kept for Code().
Error::Error(const std::string& what, DWORD code)
    : std::runtime_error(what + ": " + SystemErrorText(code)), code_(code) {}

void ThrowLastError(const std::string& what) { throw Error(what, ::GetLastError()); }

std::wstring ErrorBoxText(std::wstring message) {
  // Compares wchar_t values: '!' and ',' sort below '.' and are kept as they are, while letters
  // and '?' sort above and get a stop.
  if (!message.empty() && message.back() > L'.') message.push_back(L'.');
  return message;
}

std::wstring WidenMessage(const char* message) {
  if (!message || !*message) return {};
  for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    // With length -1 the count includes the terminating null, which resize(n - 1) then drops;
    // MB_ERR_INVALID_CHARS makes bad UTF-8 give 0, so the ANSI page is tried next.
    const int n = ::MultiByteToWideChar(codePage, flags, message, -1, nullptr, 0);
    if (n > 0) {
      std::wstring text(static_cast<size_t>(n), L'\0');
      ::MultiByteToWideChar(codePage, flags, message, -1, text.data(), n);
      text.resize(static_cast<size_t>(n - 1));
      return text;
    }
  }
  return {};
}

}  // namespace toolkit
