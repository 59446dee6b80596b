// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "Forms.h"

namespace toolkit::testing {
namespace {

// Sent to the helper window to run a function on the window thread.
constexpr UINT kInvoke = WM_APP + 100;

// Runs the function whose address comes in `lp` on the helper's thread; every other message goes
// on to the default subclass chain.
LRESULT CALLBACK InvokeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == kInvoke) {
    (*reinterpret_cast<const std::function<void()>*>(lp))();
    return 0;
  }
  return ::DefSubclassProc(hwnd, msg, wp, lp);
}

// EnumChildWindows callback: TRUE skips children that are not Static or have no text; the first
// Static with text is swapped into the string and FALSE ends the enumeration.
BOOL CALLBACK TakeStaticText(HWND child, LPARAM lp) {
  wchar_t cls[32];
  ::GetClassNameW(child, cls, 32);
  std::wstring text = TextOf(child);
  if (::lstrcmpiW(cls, L"Static") != 0 || text.empty()) return TRUE;
  reinterpret_cast<std::wstring*>(lp)->swap(text);
  return FALSE;
}

}  // namespace

std::wstring TextOf(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  // One more character for the terminator GetWindowTextW writes; the resize then drops it, and a
  // failed read leaves an empty string.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

HWND FocusIn(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Null also when the thread's GUI state cannot be read.
  return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

INPUT UnicodeKey(wchar_t unit, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  // With KEYEVENTF_UNICODE the code unit travels in wScan and wVk stays 0, so the layout does not
  // map it.
  in.ki.wScan = static_cast<WORD>(unit);
  in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return in;
}

// One SendInput call for the whole vector, so modifiers, key and releases go in as one stream.
void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

HWND FindErrorBox(DWORD thread, const wchar_t* caption) {
  HWND found = nullptr;
  WaitFor([&] {
    // "#32770" is the dialog class that message boxes use.
    found = ::FindWindowW(L"#32770", caption);
    DWORD process = 0;
    const DWORD owner = found ? ::GetWindowThreadProcessId(found, &process) : 0;
    // With `thread` 0 any window of this process matches; otherwise only one owned by that thread.
    return found && (thread ? owner == thread : process == ::GetCurrentProcessId());
  });
  return found;
}

std::wstring ErrorBoxMessage(HWND box) {
  std::wstring message;
  ::EnumChildWindows(box, TakeStaticText, reinterpret_cast<LPARAM>(&message));
  return message;
}

// "/tmp/a" becomes "Z:\tmp\a"; a path without a leading slash only has its slashes turned round.
std::wstring WindowsPath(const char* buildPath) {
  std::wstring path(buildPath, buildPath + std::char_traits<char>::length(buildPath));
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

RECT ClientBounds(HWND control) {
  // Screen coordinates of the window, mapped as two points (the RECT's corners) into the parent's
  // client area.
  RECT rc;
  ::GetWindowRect(control, &rc);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

int Scaled(int value) {
  // Read here, not from the toolkit: the tests check the toolkit's scaling.
  static const int dpi = [] {
    HDC dc = ::GetDC(nullptr);
    const int read = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(nullptr, dc);
    return read;
  }();
  return ::MulDiv(value, dpi, 96);
}

RECT Scaled(int left, int top, int width, int height) {
  // Right and bottom add the scaled width and height to the scaled left and top, each scaled on
  // its own.
  return {Scaled(left), Scaled(top), Scaled(left) + Scaled(width), Scaled(top) + Scaled(height)};
}

bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

WindowThread::~WindowThread() {
  // Joins first, so Body never sets an event that is already closed.
  Join();
  if (ready_) ::CloseHandle(ready_);
  if (ended_) ::CloseHandle(ended_);
}

bool WindowThread::Start(Steps steps, DWORD timeoutMs) {
  steps_ = std::move(steps);
  // Both events are manual-reset and start unset, so a later wait sees a signal that came earlier.
  ready_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ended_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this] { Body(); });
  const HANDLE either[] = {ready_, ended_};
  // True only when `ready_` wins; `ended_` first means Run ended without the loop ever handling
  // the posted message.
  return ::WaitForMultipleObjects(2, either, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

void WindowThread::Body() {
  Application.Initialize();
  if (steps_.createForms) steps_.createForms();
  threadId_ = ::GetCurrentThreadId();
  // Made after createForms, on this thread, so Invoke's messages run here.
  helper_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  ::SetWindowSubclass(helper_, InvokeProc, 1, 0);
  // Runs once the loop runs, after the main form has been shown.
  signalReady_ = [this] { ::SetEvent(ready_); };
  ::PostMessageW(helper_, kInvoke, 0, reinterpret_cast<LPARAM>(&signalReady_));
  exitCode_ = Application.Run();
  if (steps_.afterRun) steps_.afterRun();
  ::DestroyWindow(helper_);
  ::SetEvent(ended_);
}

// SendMessageW to another thread blocks until the window thread has run `fn`, so passing it by
// reference is enough.
void WindowThread::Invoke(const std::function<void()>& fn) const {
  ::SendMessageW(helper_, kInvoke, 0, reinterpret_cast<LPARAM>(&fn));
}

bool WindowThread::Ended(DWORD timeoutMs) const {
  // False before Start, while `ended_` is still null.
  return ended_ && ::WaitForSingleObject(ended_, timeoutMs) == WAIT_OBJECT_0;
}

double ElapsedMs(LARGE_INTEGER from, LARGE_INTEGER to) {
  static const double frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  // For example 50,000 ticks at 10,000,000 per second gives 5 ms.
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / frequency;
}

void PutTextOnClipboard(HWND owner, const std::wstring& text) {
  // When the clipboard cannot be opened, nothing is put on it.
  if (!::OpenClipboard(owner)) return;
  ::EmptyClipboard();
  // Includes the terminating null, as CF_UNICODETEXT expects.
  const size_t size = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size)) {
    std::memcpy(::GlobalLock(block), text.c_str(), size);
    ::GlobalUnlock(block);
    // Once set, the block belongs to the clipboard; it is freed here only when the system refuses
    // it.
    if (!::SetClipboardData(CF_UNICODETEXT, block)) ::GlobalFree(block);
  }
  ::CloseClipboard();
}

void WindowThread::Join() {
  // The joinable check lets TearDown and the destructor both call Join.
  if (thread_.joinable()) thread_.join();
}

}  // namespace toolkit::testing
