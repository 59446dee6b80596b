// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextSpan.h"

#include <algorithm>

namespace toolkit {
namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

void NormalizeLineBreaks(std::wstring_view text, std::wstring& out) {
  out.clear();
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r') {
      out += L"\r\n";
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else if (c == L'\n') {
      out += L"\r\n";
    } else {
      out.push_back(c);
    }
  }
}

ChangedSpan FindChangedSpan(std::wstring_view before, std::wstring_view after) {
  const size_t common = std::min(before.size(), after.size());
  size_t start = static_cast<size_t>(
      std::mismatch(before.begin(), before.begin() + common, after.begin()).first - before.begin());
  // Do not end the kept head between the halves of a CR LF pair or a surrogate pair.
  while (start > 0 && (before[start - 1] == L'\r' || IsHighSurrogate(before[start - 1]))) --start;

  size_t tail = 0;
  const size_t maxTail = common - start;
  while (tail < maxTail && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  // Likewise the kept end must not start with the second half of a pair.
  while (tail > 0 &&
         (before[before.size() - tail] == L'\n' || IsLowSurrogate(before[before.size() - tail]))) {
    --tail;
  }
  return {start, before.size() - tail, after.size() - tail};
}

size_t BoxPosition(std::wstring_view text, size_t offset) {
  const auto head = text.substr(0, offset);
  return offset - static_cast<size_t>(std::count(head.begin(), head.end(), L'\n'));
}

}  // namespace toolkit
