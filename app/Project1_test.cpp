// Starts the real zoriven.exe as a user's shell would, checks how its window comes up, closes it
// the ways a user can, and checks that it ends cleanly and leaves nothing behind. Runs under Wine
// in the virtual desktop of tools/wine-session.sh; keys are real input (SendInput).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "testing.h"

namespace {

using toolkit::testing::ClientBounds;
using toolkit::testing::Key;
using toolkit::testing::kWaitMs;
using toolkit::testing::Scaled;
using toolkit::testing::Send;
using toolkit::testing::TextOf;
using toolkit::testing::WaitFor;

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = L"";
  ::GetClassNameW(hwnd, name, 256);
  return name;
}

DWORD ProcessOf(HWND hwnd) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(hwnd, &process);
  return process;
}

// A window search for EnumWindows / EnumChildWindows: the first window with this text (and of
// this process, when one is given).
struct Search {
  std::wstring text;
  DWORD process = 0;
  HWND found = nullptr;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM lp) {
  auto& s = *reinterpret_cast<Search*>(lp);
  if ((s.process && ProcessOf(hwnd) != s.process) || TextOf(hwnd) != s.text) return TRUE;
  s.found = hwnd;
  return FALSE;
}

// The top-level window of `process` with caption `caption`, shown or not.
HWND FindTopLevel(DWORD process, const std::wstring& caption) {
  Search search{caption, process};
  ::EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindChild(HWND parent, const std::wstring& text) {
  Search search{text};
  ::EnumChildWindows(parent, Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// How the user closes the program.
enum class CloseBy {
  ExitButtonClick,  // a click of "Chiqish" (BM_CLICK)
  ExitButtonAltC,   // its mnemonic, Alt+C
  CloseBox,         // the window's close box: SC_CLOSE to the main window
  TaskBarClose,     // the task-bar button's Close: SC_CLOSE to the application's window
};

struct Case {
  const char* name;
  WORD show;  // wShowWindow of the start-up information
  CloseBy close;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Program : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // A fresh, empty working directory: the program must leave it so.
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    dir_ = std::wstring(temp) + L"zoriven-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::GetTickCount());
    ASSERT_TRUE(::CreateDirectoryW(dir_.c_str(), nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = GetParam().show;
    const std::wstring program = toolkit::testing::WindowsPath(ZORIVEN_EXE);
    std::wstring commandLine = L"\"" + program + L"\"";
    ASSERT_TRUE(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, dir_.c_str(), &startup, &process_))
        << "cannot start " << ::testing::PrintToString(program) << ", error " << ::GetLastError();
    ::WaitForInputIdle(process_.hProcess, kWaitMs);
    ASSERT_TRUE(WaitFor([this] {
      return (main_ = FindTopLevel(process_.dwProcessId, L"tulvemana"));
    })) << "no window \"tulvemana\"";
    app_ = ::GetWindow(main_, GW_OWNER);
  }

  void TearDown() override {
    if (process_.hProcess) {
      if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.hProcess, 1);
        ::WaitForSingleObject(process_.hProcess, kWaitMs);
      }
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
    if (!dir_.empty()) ::RemoveDirectoryW(dir_.c_str());
  }

  // The window with the keyboard focus in the program's window thread.
  HWND Focus() const {
    return toolkit::testing::FocusIn(::GetWindowThreadProcessId(main_, nullptr));
  }

  bool DirectoryIsEmpty() const {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((dir_ + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return true;
    bool empty = true;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") empty = false;
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return empty;
  }

  std::wstring dir_;
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
  HWND app_ = nullptr;
};

TEST_P(Program, StartsAsAskedAndClosesCleanly) {
  const Case& c = GetParam();

  // The application's own window owns the main window and so the task-bar button.
  ASSERT_NE(app_, nullptr);
  EXPECT_EQ(ProcessOf(app_), process_.dwProcessId);
  EXPECT_EQ(TextOf(app_), L"zoriven");
  EXPECT_EQ(::GetWindow(app_, GW_OWNER), nullptr);
  EXPECT_FALSE(::GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  if (c.show == SW_SHOWMINNOACTIVE) {
    // Minimized to the task bar: the button's window is iconic, the main window not shown.
    EXPECT_TRUE(WaitFor([this] { return ::IsIconic(app_); }));
    EXPECT_TRUE(!::IsWindowVisible(main_) || ::IsIconic(main_));
  } else {
    // Shown, normal or maximized as asked (waited for: the window is found as soon as it is made).
    const bool maximized = c.show == SW_SHOWMAXIMIZED;
    EXPECT_TRUE(WaitFor([&] {
      return ::IsWindowVisible(main_) && !::IsIconic(main_) &&
             (::IsZoomed(main_) != FALSE) == maximized;
    })) << "visible "
        << ::IsWindowVisible(main_) << ", iconic " << ::IsIconic(main_) << ", zoomed "
        << ::IsZoomed(main_);
    // Once active, the focus is in the input box.
    EXPECT_TRUE(WaitFor([this] { return ClassOf(Focus()) == L"RichEdit20W"; }))
        << "focus in " << ::testing::PrintToString(ClassOf(Focus()));
    const RECT input = ClientBounds(Focus());
    EXPECT_EQ(input.left, Scaled(24));
    EXPECT_EQ(input.top, Scaled(40));
  }
  if (c.show == SW_SHOWNORMAL) {
    RECT rc;
    ::GetWindowRect(main_, &rc);
    EXPECT_EQ(rc.right - rc.left, Scaled(621));
    EXPECT_EQ(rc.bottom - rc.top, Scaled(523));
  }

  switch (c.close) {
    case CloseBy::ExitButtonClick: {
      HWND exit = FindChild(main_, L"&Chiqish");
      ASSERT_NE(exit, nullptr);
      const RECT bounds = ClientBounds(exit);
      EXPECT_EQ(bounds.left, Scaled(488));
      EXPECT_EQ(bounds.top, Scaled(432));
      // The button's own click (what its mouse handling does on a full click).
      ::PostMessageW(exit, BM_CLICK, 0, 0);
      break;
    }
    case CloseBy::ExitButtonAltC:
      ::SetForegroundWindow(main_);
      ASSERT_TRUE(WaitFor([this] { return ::GetForegroundWindow() == main_; }));
      Send({Key(VK_MENU, false), Key('C', false), Key('C', true), Key(VK_MENU, true)});
      break;
    case CloseBy::CloseBox:
      ::PostMessageW(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case CloseBy::TaskBarClose:
      ::PostMessageW(app_, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }

  // No question asked: the program ends by itself, with exit code 0, and wrote nothing.
  ASSERT_EQ(::WaitForSingleObject(process_.hProcess, kWaitMs), WAIT_OBJECT_0)
      << "the program did not end";
  DWORD code = 1;
  ::GetExitCodeProcess(process_.hProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(DirectoryIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    , Program,
    ::testing::Values(Case{"Normal_ExitButtonClick", SW_SHOWNORMAL, CloseBy::ExitButtonClick},
                      Case{"Normal_ExitButtonAltC", SW_SHOWNORMAL, CloseBy::ExitButtonAltC},
                      Case{"Normal_CloseBox", SW_SHOWNORMAL, CloseBy::CloseBox},
                      Case{"Normal_TaskBarClose", SW_SHOWNORMAL, CloseBy::TaskBarClose},
                      Case{"Maximized_ExitButtonAltC", SW_SHOWMAXIMIZED, CloseBy::ExitButtonAltC},
                      Case{"Maximized_CloseBox", SW_SHOWMAXIMIZED, CloseBy::CloseBox},
                      Case{"Minimized_TaskBarClose", SW_SHOWMINNOACTIVE, CloseBy::TaskBarClose},
                      Case{"Minimized_CloseBox", SW_SHOWMINNOACTIVE, CloseBy::CloseBox}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
