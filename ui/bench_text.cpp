// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_text.h"

#include <algorithm>
#include <string_view>

#include "sample_text.h"
#include "text/unicode_edge.h"

namespace zoriven {

std::wstring BenchProse(size_t length, bool cyrillic, size_t lineWidth) {
  // More than enough: the sample's line breaks and double spaces do not all make it into the
  // text, which must not run out before `length` (the rest would be NULs).
  const size_t bytes = length + length / 4 + 1000;
  const std::string sample = cyrillic ? UzbekCyrillicSample(bytes) : UzbekLatinSample(bytes);
  std::wstring words;
  ToUtf16(sample, {}, words);
  std::replace(words.begin(), words.end(), L'\r', L' ');
  std::replace(words.begin(), words.end(), L'\n', L' ');
  std::wstring text;
  size_t lineStart = 0;
  for (size_t i = 0; i < words.size() && text.size() < length;) {
    while (i < words.size() && words[i] == L' ') ++i;
    const size_t end = std::min(words.find(L' ', i), words.size());
    const std::wstring_view word(words.data() + i, end - i);
    if (text.size() > lineStart) {
      if (lineWidth && text.size() - lineStart + 1 + word.size() > lineWidth) {
        text += L"\r\n";
        lineStart = text.size();
      } else {
        text += L' ';
      }
    }
    text += word;
    i = end;
  }
  text.resize(length);
  return text;
}

}  // namespace zoriven
