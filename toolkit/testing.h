// SPDX-License-Identifier: GPL-3.0-or-later
// Support for the tests and benchmarks that drive real windows with real input: the window
// thread, real keys, waits, program paths and DPI-scaled geometry. Every window test and the
// keystroke benchmark use it; it needs no test framework.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace toolkit::testing {

// How long a test waits for what it expects (never a measure of speed): Wine may be slow.
constexpr DWORD kWaitMs = 30000;

// Polls `condition` until it holds or `timeoutMs` has passed; whether it held.
template <class Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = kWaitMs) {
  const DWORD start = ::GetTickCount();
  while (!condition()) {
    if (::GetTickCount() - start > timeoutMs) return false;
    ::Sleep(10);
  }
  return true;
}

// The whole text of a window.
std::wstring TextOf(HWND hwnd);

// The window with the keyboard focus in GUI thread `thread`, or null.
HWND FocusIn(DWORD thread);

// A key of the keyboard going down or up.
INPUT Key(WORD vk, bool up);

// A UTF-16 code unit typed as itself, whatever the keyboard layout.
INPUT UnicodeKey(wchar_t unit, bool up);

// Injects the inputs, in order, as one stream.
void Send(std::vector<INPUT> inputs);

// The message box with caption `caption` of GUI thread `thread` (0: of any thread of this
// process), once it is up (waited for), or null.
HWND FindErrorBox(DWORD thread, const wchar_t* caption);

// The message of a message box: the text of its first static control that has one.
std::wstring ErrorBoxMessage(HWND box);

// A path as the build names it, as a Windows path: under Wine a Unix path is reached through
// drive Z:, whatever the current drive is.
std::wstring WindowsPath(const char* buildPath);

// A control's place in its parent's client area.
RECT ClientBounds(HWND control);

// A length written for a 96-DPI screen, on this screen.
int Scaled(int value);

// A rectangle written as left, top, width and height for a 96-DPI screen, on this screen.
RECT Scaled(int left, int top, int width, int height);

bool SameRect(const RECT& a, const RECT& b);

// Milliseconds between two QueryPerformanceCounter readings.
double ElapsedMs(LARGE_INTEGER from, LARGE_INTEGER to);

// Puts `text` on the clipboard as Unicode text, owned by `owner` (a window of the calling
// thread), as another program would.
void PutTextOnClipboard(HWND owner, const std::wstring& text);

// Runs the application (its forms and its message loop, Application.Run) on a thread of its own,
// as the program runs them, and runs functions on that thread for the thread that drives it.
class WindowThread {
 public:
  struct Steps {
    // On the window thread after Application.Initialize: titles the application, sets ShowCmd
    // and makes the forms.
    std::function<void()> createForms;
    // On the window thread once Run has ended and the forms are gone.
    std::function<void()> afterRun;
  };

  WindowThread() = default;
  ~WindowThread();
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  // Starts the thread; returns once the message loop runs (the main form has been shown), or
  // false when it did not within `timeoutMs`.
  bool Start(Steps steps, DWORD timeoutMs);
  // Runs `fn` on the window thread and waits for it.
  void Invoke(const std::function<void()>& fn) const;
  DWORD ThreadId() const { return threadId_; }
  // Whether Run has ended; waits up to `timeoutMs` for it.
  bool Ended(DWORD timeoutMs = 0) const;
  // Run's exit code, once it has ended.
  int ExitCode() const { return exitCode_; }
  // Waits for the thread to end.
  void Join();

 private:
  void Body();

  Steps steps_;
  std::thread thread_;
  HANDLE ready_ = nullptr;
  HANDLE ended_ = nullptr;
  HWND helper_ = nullptr;
  DWORD threadId_ = 0;
  int exitCode_ = -1;
  std::function<void()> signalReady_;
};

}  // namespace toolkit::testing
