// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clipboard.h"

#include <cstring>

namespace toolkit {
namespace {

// Opens the clipboard for `owner`, trying for a moment while another program holds it.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    // Up to 20 tries, 5 ms apart (about 100 ms in all); if every try fails, open_ stays false and
    // IsOpen reports it.
    for (int attempt = 0; attempt < 20 && !open_; ++attempt) {
      open_ = ::OpenClipboard(owner) != FALSE;
      if (!open_) ::Sleep(5);
    }
  }
  ~OpenedClipboard() {
    // Closes only a clipboard this holder opened, so a failed open never closes one held by
    // another window.
    if (open_) ::CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool IsOpen() const { return open_; }

 private:
  bool open_ = false;
};

// Owns a global memory block until it is handed over.
class GlobalBlock {
 public:
  // On failure the handle is null, which callers test through Handle() before use.
  explicit GlobalBlock(size_t bytes) : block_(::GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ~GlobalBlock() {
    if (block_) ::GlobalFree(block_);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  HGLOBAL Handle() const { return block_; }
  // Hands the block out and leaves the holder empty, so the destructor no longer frees it.
  HGLOBAL Release() {
    HGLOBAL block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  HGLOBAL block_;
};

// Locks a global memory block for the lifetime of the holder.
class LockedBlock {
 public:
  // data_ is null when the lock fails, and only a successful lock is undone.
  explicit LockedBlock(HGLOBAL block) : block_(block), data_(::GlobalLock(block)) {}
  ~LockedBlock() {
    if (data_) ::GlobalUnlock(block_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  void* Data() const { return data_; }

 private:
  HGLOBAL block_;
  void* data_;
};

}  // namespace

bool PutClipboardText(HWND owner, std::wstring_view text) {
  // Room for the text and one NUL: "abc" takes (3 + 1) * 2 = 8 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  GlobalBlock block(bytes);
  if (!block.Handle()) return false;
  {
    LockedBlock locked(block.Handle());
    auto* data = static_cast<wchar_t*>(locked.Data());
    if (!data) return false;
    std::memcpy(data, text.data(), text.size() * sizeof(wchar_t));
    data[text.size()] = L'\0';
  }
  OpenedClipboard clipboard(owner);
  // Once EmptyClipboard has succeeded, a failing SetClipboardData leaves the clipboard empty, and
  // the block is freed here.
  if (!clipboard.IsOpen() || !::EmptyClipboard()) return false;
  if (!::SetClipboardData(CF_UNICODETEXT, block.Handle())) return false;
  block.Release();  // the clipboard owns it now
  return true;
}

bool GetClipboardText(HWND owner, std::wstring& text) {
  text.clear();
  // Checked before opening, so no time is spent retrying when there is no text.
  if (!ClipboardHasText()) return false;
  OpenedClipboard clipboard(owner);
  if (!clipboard.IsOpen()) return false;
  HGLOBAL block = ::GetClipboardData(CF_UNICODETEXT);
  if (!block) return false;
  LockedBlock locked(block);
  const auto* data = static_cast<const wchar_t*>(locked.Data());
  if (!data) return false;
  // GlobalSize can be larger than the text; the scan stops at the block's end, so a block of 10
  // bytes gives at most 5 units.
  const size_t units = ::GlobalSize(block) / sizeof(wchar_t);
  size_t length = 0;
  while (length < units && data[length] != L'\0') ++length;
  text.assign(data, length);
  return true;
}

bool ClipboardHasText() { return ::IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE; }

}  // namespace toolkit
