// SPDX-License-Identifier: GPL-3.0-or-later
// A long day in one window, shortened: the same large text pasted into the input (Ctrl+A,
// Ctrl+V) and deleted again (Ctrl+A, Delete), cycle after cycle, with real keys. Not a test:
// prints, at chosen cycles, how long the paste and the deletion took to reach the output box and
// how much private memory the process holds. Built with the Windows build (target soak_bench)
// and run under Wine from the source root:
//
//   tools/wine-session.sh run BUILD/wine-prefix tools/wine-run BUILD/ui/soak_bench.exe ARGS
//
// with ARGS [CYCLES [CHARACTERS [typing]]], or `cmake --build BUILD --target run_soak_bench`.
// CYCLES defaults to 50, CHARACTERS to 100,000 (Uzbek Cyrillic prose in lines of at most 72
// characters, converted to Latin). With "typing", it also measures typing at the end of one
// paragraph of 20,000 characters, pasted in before the first cycle and after the last.
//
// The time of a paste or a deletion runs from just before the SendInput of its keys to the
// moment the input box raises its change event ("input") and to the moment its change handler
// has written the output for the new input ("output"; both taken on the window's thread, as in
// keystroke_bench.cpp); the memory is the process's commit charge
// (PagefileUsage; under Wine its anonymous resident memory) after the cycle's deletion.
// clang-format off
#include <windows.h>
#include <psapi.h>
#include <richedit.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "bench_text.h"
#include "testing.h"

using toolkit::Application;

namespace {

constexpr DWORD kWaitMs = 120000;  // a paste or deletion that takes longer stops the run

toolkit::testing::WindowThread window;
HANDLE changed = nullptr;
LARGE_INTEGER changedAt{};
LARGE_INTEGER inputChangedAt{};  // when the input box raised its change event
int inputLength = 0;             // the input's length when the handler ran last

void CreateForms() {
  Application.Title(L"zoriven");
  Application.ShowCmd = SW_SHOWNORMAL;
  Application.CreateForm(Form1);
  // The change handler as the form has it, then the time stamp.
  auto convert = Form1->RichEdit1.OnChange;
  Form1->RichEdit1.OnChange = [convert](toolkit::TObject* sender) {
    ::QueryPerformanceCounter(&inputChangedAt);
    convert(sender);
    ::QueryPerformanceCounter(&changedAt);
    GETTEXTLENGTHEX crlf{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
    inputLength = static_cast<int>(::SendMessageW(Form1->RichEdit1.Handle(), EM_GETTEXTLENGTHEX,
                                                  reinterpret_cast<WPARAM>(&crlf), 0));
    ::SetEvent(changed);
  };
}

double PrivateMegabytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PagefileUsage) / (1 << 20);
}

// How long a change took, in ms: until the input box had changed (its change event), and until
// the output had followed. Negative when it did not come.
struct Took {
  double input = -1;
  double output = -1;
};

// Presses Ctrl+A, then `vk` (with Ctrl when `ctrl`), and waits until the change handler has run
// with the input at `expectedLength`.
Took KeysToOutput(WORD vk, bool ctrl, int expectedLength) {
  using toolkit::testing::Key;
  std::vector<INPUT> keys = {Key(VK_CONTROL, false), Key('A', false), Key('A', true)};
  if (!ctrl) keys.push_back(Key(VK_CONTROL, true));
  keys.push_back(Key(vk, false));
  keys.push_back(Key(vk, true));
  if (ctrl) keys.push_back(Key(VK_CONTROL, true));
  LARGE_INTEGER sent;
  ::QueryPerformanceCounter(&sent);
  toolkit::testing::Send(keys);
  for (;;) {
    if (::WaitForSingleObject(changed, kWaitMs) != WAIT_OBJECT_0) {
      std::printf("input at %d characters, not %d\n", inputLength, expectedLength);
      return {};
    }
    if (inputLength == expectedLength)
      return {toolkit::testing::ElapsedMs(sent, inputChangedAt),
              toolkit::testing::ElapsedMs(sent, changedAt)};
  }
}

// Puts `text` on the clipboard (from the window's thread, whose form then owns it).
void PutOnClipboard(const std::wstring& text) {
  window.Invoke([&text] { toolkit::testing::PutTextOnClipboard(Form1->Handle(), text); });
}

// Typing at the end of one paragraph of 20,000 characters, pasted over the input (so whatever
// the boxes keep for undo stays): the median time of 20 keys to the output, in ms.
double TypingInAParagraph() {
  const std::wstring paragraph = zoriven::BenchProse(20000, true, 0);
  PutOnClipboard(paragraph);
  ::ResetEvent(changed);
  if (KeysToOutput('V', true, static_cast<int>(paragraph.size())).output < 0) return -1;
  std::vector<double> times;
  for (int i = 0; i < 20; ++i) {
    const wchar_t unit = i % 2 ? L'\u0441' : L'\u0430';  // с а
    LARGE_INTEGER sent;
    ::QueryPerformanceCounter(&sent);
    toolkit::testing::Send(
        {toolkit::testing::UnicodeKey(unit, false), toolkit::testing::UnicodeKey(unit, true)});
    if (::WaitForSingleObject(changed, kWaitMs) != WAIT_OBJECT_0) return -1;
    times.push_back(toolkit::testing::ElapsedMs(sent, changedAt));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const size_t characters =
      argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 100000;
  const bool typing = argc > 3 && std::string(argv[3]) == "typing";
  changed = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  toolkit::testing::WindowThread::Steps steps;
  steps.createForms = CreateForms;
  if (!window.Start(steps, kWaitMs)) {
    std::printf("the window did not come up\n");
    return 1;
  }

  const std::wstring text = zoriven::BenchProse(characters, true, 72);
  const auto length = static_cast<int>(text.size());
  window.Invoke([] { Form1->RichEdit1.SetFocus(); });
  HWND form = Form1->Handle();
  ::SetForegroundWindow(form);
  toolkit::testing::WaitFor([form] { return ::GetForegroundWindow() == form; }, 5000);
  if (typing) {
    std::printf("typing in a paragraph of 20,000 characters, fresh: %.0f ms a key\n",
                TypingInAParagraph());
  }
  PutOnClipboard(text);

  std::printf("%zu characters pasted and deleted, %d cycles; private memory at the start %.1f MB\n",
              text.size(), cycles, PrivateMegabytes());
  std::printf("%6s %20s %20s %12s\n", "", "paste, ms", "delete, ms", "");
  std::printf("%6s %9s %10s %9s %10s %12s\n", "cycle", "input", "output", "input", "output",
              "memory, MB");
  const DWORD start = ::GetTickCount();
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    ::ResetEvent(changed);
    const Took paste = KeysToOutput('V', true, length);
    const Took erase = paste.output < 0 ? Took{} : KeysToOutput(VK_DELETE, false, 0);
    const double memory = PrivateMegabytes();
    const bool failed = erase.output < 0;
    if (cycle == 1 || cycle % 5 == 0 || cycle == cycles || failed) {
      std::printf("%6d %9.0f %10.0f %9.0f %10.0f %12.1f\n", cycle, paste.input, paste.output,
                  erase.input, erase.output, memory);
    }
    std::fflush(stdout);
    if (failed) {
      std::printf("cycle %d: the output did not follow within %lu s\n", cycle, kWaitMs / 1000);
      break;
    }
  }
  std::printf("whole run: %.0f s\n", (::GetTickCount() - start) / 1000.0);
  if (typing) {
    std::printf("typing in a paragraph of 20,000 characters, after the cycles: %.0f ms a key\n",
                TypingInAParagraph());
  }

  window.Invoke([] { Form1->Close(); });
  window.Join();
  return 0;
}
