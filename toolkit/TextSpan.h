// SPDX-License-Identifier: GPL-3.0-or-later
// Plain-text helpers for the rich edit boxes, free of any window so they can be tested alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toolkit {

// Copies `text` into `out` with every line break (CR LF, a lone CR, a lone LF) written as CR LF,
// the form a rich edit box gives its text back in. Reuses the capacity of `out`.
void NormalizeLineBreaks(std::wstring_view text, std::wstring& out);

// The part of `before` that must be replaced to get `after`: [start, beforeEnd) of `before` by
// [start, afterEnd) of `after`. Both texts are in CR LF form; the span never splits a CR LF pair
// or a surrogate pair. Equal texts give an empty span on both sides.
struct ChangedSpan {
  size_t start = 0;
  size_t beforeEnd = 0;
  size_t afterEnd = 0;
};
ChangedSpan FindChangedSpan(std::wstring_view before, std::wstring_view after);

// The position a rich edit box gives offset `offset` of its CR LF text: each line break is one
// character there.
size_t BoxPosition(std::wstring_view text, size_t offset);

}  // namespace toolkit
