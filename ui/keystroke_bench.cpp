// SPDX-License-Identifier: GPL-3.0-or-later
// How long a keystroke at the end of a long input takes to reach the output box. Not a test:
// prints the figures, for checking by hand and for comparing builds. Built with the Windows
// build (target keystroke_bench) and run under Wine from the source root:
//
//   tools/wine-session.sh run BUILD/wine-prefix tools/wine-run BUILD/ui/keystroke_bench.exe [N]
//
// e.g. with BUILD=/tmp/b-w4, or `cmake --build BUILD --target run_keystroke_bench`, which runs
// the same command for that build tree. N, the keystrokes of each case, defaults to 50.
//
// The real main window runs on a thread of its own with the program's message loop
// (toolkit::testing::WindowThread, as in Unit1_test.cpp); this thread sends real keys with
// SendInput (KEYEVENTF_UNICODE).
//
// What is measured: from just before the SendInput call to the moment the input box's change
// handler has written the new output. The box raises its change event from inside its handling
// of the key, on the window's thread, and the handler converts the whole input and puts the
// result into the output box before it returns; so a time stamp taken there, right after the
// handler, is the moment the output's text reflects the keystroke. It is taken with
// QueryPerformanceCounter on the window's thread and handed over with an event, so the waiting
// side adds nothing to it (polling the output from here would itself queue behind the key).
// The column "painted" goes on until the window has been painted (a RedrawWindow run on the
// window's thread as soon as the change has been seen): what the user waits for on screen. Between
// keystrokes all painting is finished, as when a person types at a normal pace.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "bench_text.h"
#include "testing.h"

using toolkit::Application;
using zoriven::BenchProse;

namespace {

constexpr DWORD kWaitMs = 120000;  // a keystroke that takes longer counts as lost

toolkit::testing::WindowThread window;
HANDLE changed = nullptr;
LARGE_INTEGER changedAt{};

// Runs `fn` on the window's thread and waits for it.
void Invoke(const std::function<void()>& fn) { window.Invoke(fn); }

// On the window's thread: the program's start, and the time stamp after the change handler.
void CreateForms() {
  Application.Title(L"zoriven");
  Application.ShowCmd = SW_SHOWNORMAL;
  Application.CreateForm(Form1);
  // The change handler as the form has it, then the time stamp.
  auto convert = Form1->RichEdit1.OnChange;
  Form1->RichEdit1.OnChange = [convert](toolkit::TObject* sender) {
    convert(sender);
    ::QueryPerformanceCounter(&changedAt);
    ::SetEvent(changed);
  };
}

struct Case {
  const char* name;
  std::wstring input;
  bool latinToCyrillic;
  std::wstring keys;  // typed in turn
  int keystrokes;
  bool official = false;  // the official spelling rules (the system menu's check)
};

void Run(const Case& c) {
  HWND form = Form1->Handle();
  // The input, the direction and the caret at the end, with the focus in the input box.
  Invoke([&c] {
    (c.latinToCyrillic ? Form1->RadioButton1 : Form1->RadioButton2).SetChecked(true);
    Form1->OfficialRules1.SetChecked(c.official);
    Form1->RichEdit1.SetText(c.input);
    CHARRANGE end{0x7FFFFFFF, 0x7FFFFFFF};  // past the end: the box puts the caret at the end
    ::SendMessageW(Form1->RichEdit1.Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    ::SendMessageW(Form1->RichEdit1.Handle(), EM_SCROLLCARET, 0, 0);
    Form1->RichEdit1.SetFocus();
    ::UpdateWindow(Form1->Handle());
  });
  ::SetForegroundWindow(form);
  toolkit::testing::WaitFor([form] { return ::GetForegroundWindow() == form; }, 5000);
  ::ResetEvent(changed);

  std::vector<double> toText, toScreen;
  std::wstring typed;
  for (int i = 0; i < c.keystrokes; ++i) {
    const wchar_t unit = c.keys[static_cast<size_t>(i) % c.keys.size()];
    INPUT keys[2] = {toolkit::testing::UnicodeKey(unit, false),
                     toolkit::testing::UnicodeKey(unit, true)};
    LARGE_INTEGER sent, painted;
    ::QueryPerformanceCounter(&sent);
    ::SendInput(2, keys, sizeof(INPUT));
    if (::WaitForSingleObject(changed, kWaitMs) != WAIT_OBJECT_0) {
      std::printf("%s: keystroke %d changed nothing within %lu s\n", c.name, i + 1, kWaitMs / 1000);
      return;
    }
    Invoke([] {
      // Paints what the keystroke left to paint, nothing more.
      ::RedrawWindow(Form1->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    });
    ::QueryPerformanceCounter(&painted);
    toText.push_back(toolkit::testing::ElapsedMs(sent, changedAt));
    toScreen.push_back(toolkit::testing::ElapsedMs(sent, painted));
    typed += unit;
  }

  // The output must have followed: it ends with what was typed last, converted (а<->a, с<->s).
  std::wstring output, expected;
  Invoke([&output] { output = Form1->RichEdit2.Text(); });
  for (wchar_t u : typed.substr(typed.size() - std::min<size_t>(typed.size(), 4)))
    expected += u == L'a' ? L'\u0430' : u == L's' ? L'\u0441' : u == L'\u0430' ? L'a' : L's';
  const bool followed =
      output.size() >= expected.size() &&
      output.compare(output.size() - expected.size(), expected.size(), expected) == 0;

  auto report = [](std::vector<double> t) {
    std::sort(t.begin(), t.end());
    const size_t p90 = std::min(t.size() - 1, (t.size() * 9 + 9) / 10 - 1);
    std::printf(" %8.1f %8.1f %8.1f", t[t.size() / 2], t[p90], t.back());
  };
  std::printf("%-48s %6zu %5d  ", c.name, c.input.size(), c.keystrokes);
  report(toText);
  std::printf("   ");
  report(toScreen);
  std::printf("   %s\n", followed ? "ok" : "OUTPUT DID NOT FOLLOW");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  changed = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  toolkit::testing::WindowThread::Steps steps;
  steps.createForms = CreateForms;
  if (!window.Start(steps, kWaitMs)) {
    std::printf("the window did not come up\n");
    return 1;
  }

  const std::wstring cyrillic = L"\u0430\u0441";  // а с: Latin a s, one letter each way
  const std::wstring latin = L"as";
  const Case cases[] = {
      {"(a) lines of <=72, Cyrillic->Latin", BenchProse(32000, true, 72), false, cyrillic,
       keystrokes},
      {"(b) lines of <=72, Latin->Cyrillic", BenchProse(32000, false, 72), true, latin, keystrokes},
      {"(c) one paragraph, Cyrillic->Latin", BenchProse(32000, true, 0), false, cyrillic,
       keystrokes},
      {"(c) one paragraph of 40,000, Cyrillic->Latin", BenchProse(40000, true, 0), false, cyrillic,
       keystrokes},
      {"(d) 100,000 in lines of <=72, Cyrillic->Latin", BenchProse(100000, true, 72), false,
       cyrillic, keystrokes},
      {"(e) lines of <=72, Cyrillic->Latin, official", BenchProse(32000, true, 72), false, cyrillic,
       keystrokes, true},
      {"(f) lines of <=72, Latin->Cyrillic, official", BenchProse(32000, false, 72), true, latin,
       keystrokes, true},
  };
  std::printf("%-48s %6s %5s   %-26s    %s\n", "", "", "", "keystroke -> output text, ms",
              "-> window painted, ms");
  std::printf("%-48s %6s %5s   %8s %8s %8s    %8s %8s %8s\n", "case", "chars", "keys", "median",
              "p90", "max", "median", "p90", "max");
  for (const Case& c : cases) Run(c);

  Invoke([] { Form1->Close(); });
  window.Join();
  return 0;
}
