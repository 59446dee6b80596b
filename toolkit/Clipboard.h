// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard as plain Unicode text (CF_UNICODETEXT) and nothing else.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace toolkit {

// Puts `text` on the clipboard as CF_UNICODETEXT: the text and one NUL, in a block of exactly
// that size, so nothing follows the NUL. Other formats Windows derives from it itself. False
// when the clipboard could not be opened or the memory not had; the clipboard is then unchanged
// or empty.
bool PutClipboardText(HWND owner, std::wstring_view text);

// The CF_UNICODETEXT on the clipboard, up to its first NUL (or the end of its block, should a
// block lack the NUL). False when there is none or the clipboard could not be opened.
bool GetClipboardText(HWND owner, std::wstring& text);

// Whether the clipboard holds text that GetClipboardText can read.
bool ClipboardHasText();

}  // namespace toolkit
