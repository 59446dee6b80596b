// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemText.h"

namespace toolkit {

std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its pointer through `&buffer`;
  // `n` is its length without the terminator, and 0 with `buffer` left null when the code has no
  // text.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Builds from exactly `n` characters, or an empty string when nothing was allocated.
  std::wstring text(buffer ? buffer : L"", buffer ? n : 0);
  if (buffer) ::LocalFree(buffer);
  // Messages are put in sentences of the callers' own (and the error box adds its full stop).
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    // For example "Access is denied.\r\n" becomes "Access is denied".
    text.pop_back();
  }
  // Also reached when the text was only spaces, dots and line breaks, e.g. "error 1234".
  if (text.empty()) return "error " + std::to_string(code);
  return Utf8(text);
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call, with no output buffer, only measures the UTF-8 byte count; the explicit length
  // keeps any terminator out of the result.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace toolkit
