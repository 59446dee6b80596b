// SPDX-License-Identifier: GPL-3.0-or-later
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

// The user's one setting, the choice of rules: what the program keeps in the registry.
constexpr wchar_t kSettingsKey[] = L"Software\\zoriven";
constexpr wchar_t kOfficialRulesValue[] = L"OfficialRules";
constexpr wchar_t kClassicCaption[] = L"tulvemana";
constexpr wchar_t kOfficialCaption[] = L"tulvemana \u2014 rasmiy imlo";

// Removes the setting, as a fresh installation (or a user removing the key) leaves the registry.
void ForgetSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }

// Starts the real program in an empty working directory of its own, and ends it (TerminateProcess
// if a test leaves it running).
class RunningProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetSettings();
    // A fresh, empty working directory: the program must leave it so.
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    dir_ = std::wstring(temp) + L"zoriven-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::GetTickCount());
    ASSERT_TRUE(::CreateDirectoryW(dir_.c_str(), nullptr));
  }

  void TearDown() override {
    Forget();
    if (!dir_.empty()) ::RemoveDirectoryW(dir_.c_str());
    ForgetSettings();
  }

  // Starts the program as a shell would, with show command `show`, and finds its main window by
  // the caption it is expected to have.
  void Start(WORD show, const wchar_t* caption = kClassicCaption) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    const std::wstring program = toolkit::testing::WindowsPath(ZORIVEN_EXE);
    std::wstring commandLine = L"\"" + program + L"\"";
    ASSERT_TRUE(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, dir_.c_str(), &startup, &process_))
        << "cannot start " << ::testing::PrintToString(program) << ", error " << ::GetLastError();
    ::WaitForInputIdle(process_.hProcess, kWaitMs);
    ASSERT_TRUE(WaitFor([this, caption] {
      return (main_ = FindTopLevel(process_.dwProcessId, caption));
    })) << "no window "
        << ::testing::PrintToString(std::wstring(caption));
    app_ = ::GetWindow(main_, GW_OWNER);
  }

  // Waits for the program to end by itself; its exit code.
  DWORD Ended() {
    EXPECT_EQ(::WaitForSingleObject(process_.hProcess, kWaitMs), WAIT_OBJECT_0)
        << "the program did not end";
    DWORD code = 1;
    ::GetExitCodeProcess(process_.hProcess, &code);
    Forget();
    return code;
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

 private:
  // Ends the program if it still runs and lets go of it.
  void Forget() {
    if (!process_.hProcess) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_.hProcess, 1);
      ::WaitForSingleObject(process_.hProcess, kWaitMs);
    }
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
    process_ = {};
    main_ = app_ = nullptr;
  }
};

class Program : public RunningProgram, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    Start(GetParam().show);
  }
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
  EXPECT_EQ(Ended(), 0u);
  EXPECT_TRUE(DirectoryIsEmpty());
  HKEY key = nullptr;
  EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS)
      << "a program whose rules were not switched keeps no setting";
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

// ---- The choice of rules, remembered from one start to the next.

// A value under the settings key, of any type, as a user's registry may hold it.
void StoreSetting(DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(
      ::RegSetValueExW(key, kOfficialRulesValue, 0, type, static_cast<const BYTE*>(data), size),
      ERROR_SUCCESS);
  ::RegCloseKey(key);
}

// The stored value's type and size; false when there is none.
bool StoredValue(DWORD& type, DWORD& size, DWORD* dword = nullptr) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  size = 0;
  LONG found = ::RegQueryValueExW(key, kOfficialRulesValue, nullptr, &type, nullptr, &size);
  if (found == ERROR_SUCCESS && dword && type == REG_DWORD && size == sizeof *dword) {
    found = ::RegQueryValueExW(key, kOfficialRulesValue, nullptr, nullptr,
                               reinterpret_cast<BYTE*>(dword), &size);
  }
  ::RegCloseKey(key);
  return found == ERROR_SUCCESS;
}

// The stored choice as a DWORD, or -1 when there is none.
long long StoredChoice() {
  DWORD type = REG_NONE, size = 0, value = 0;
  if (!StoredValue(type, size, &value) || type != REG_DWORD) return -1;
  return value;
}

// The text of a box of the program. GetWindowText does not ask a window of another process for its
// text; WM_GETTEXT, which the system carries across, does.
std::wstring BoxText(HWND box) {
  const auto length = static_cast<size_t>(::SendMessageW(box, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto got = ::SendMessageW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

BOOL CALLBACK CollectBoxes(HWND hwnd, LPARAM lp) {
  if (ClassOf(hwnd) == L"RichEdit20W") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

class RememberedRules : public RunningProgram {
 protected:
  // Brings the window to the front with the focus in its input box, as a user finds it.
  void FindInput() {
    std::vector<HWND> boxes;
    ::EnumChildWindows(main_, CollectBoxes, reinterpret_cast<LPARAM>(&boxes));
    ASSERT_EQ(boxes.size(), 2u);
    input_ = boxes[0];
    output_ = boxes[1];
    ::SetForegroundWindow(main_);
    ASSERT_TRUE(WaitFor([this] { return ::GetForegroundWindow() == main_; }));
    ASSERT_TRUE(WaitFor([this] { return Focus() == input_; }));
  }

  // Types `text` with real keys; true once the output box shows `expected`.
  bool Converts(const std::wstring& text, const std::wstring& expected) {
    for (wchar_t unit : text) {
      Send({toolkit::testing::UnicodeKey(unit, false), toolkit::testing::UnicodeKey(unit, true)});
    }
    return WaitFor([&] { return BoxText(output_) == expected; });
  }

  // Presses a key with Alt, Shift or nothing held.
  static void Press(WORD vk, WORD modifier = 0) {
    std::vector<INPUT> keys;
    if (modifier) keys.push_back(Key(modifier, false));
    keys.push_back(Key(vk, false));
    keys.push_back(Key(vk, true));
    if (modifier) keys.push_back(Key(modifier, true));
    Send(keys);
  }

  // Opens a menu with `vk` (and `modifier`) and picks "Rasmiy imlo (1995)" by its access key.
  void Pick(WORD vk, WORD modifier) {
    Press(vk, modifier);
    ASSERT_TRUE(WaitFor([] { return ::FindWindowW(L"#32768", nullptr) != nullptr; }));
    Press('I');
  }

  void CloseWithAltC() {
    Press('C', VK_MENU);
    EXPECT_EQ(Ended(), 0u);
  }

  HWND input_ = nullptr;
  HWND output_ = nullptr;
};

// The user picks the official rules, closes the program and starts it again: it starts with them,
// says so in its title, and converts by them. The same back to the classic rules, picked from the
// input box's context menu this time.
TEST_F(RememberedRules, TheChoiceHoldsAtTheNextStart) {
  const std::wstring text = L"Хат";
  struct Run {
    const wchar_t* caption;  // the rules the program starts with, as its title shows them
    const wchar_t* output;   // what it makes of the text with them
    WORD menuKey, modifier;  // how the user then switches: the menu's keys (0: not at all)
    long long stored;        // what the registry then holds
  };
  const Run runs[] = {
      // A fresh installation: no setting, the classic rules; Alt+Space, then I.
      {kClassicCaption, L"Hat", VK_SPACE, VK_MENU, 1},
      // The input box's context menu (Shift+F10), then I.
      {kOfficialCaption, L"Xat", VK_F10, VK_SHIFT, 0},
      {kClassicCaption, L"Hat", 0, 0, 0},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(run.caption)));
    Start(SW_SHOWNORMAL, run.caption);
    FindInput();
    EXPECT_TRUE(Converts(text, run.output)) << ::testing::PrintToString(BoxText(output_));
    if (run.menuKey != 0) {
      Pick(run.menuKey, run.modifier);
      const std::wstring other = run.output == std::wstring(L"Hat") ? L"Xat" : L"Hat";
      EXPECT_TRUE(WaitFor([&] { return BoxText(output_) == other; }));
      EXPECT_EQ(TextOf(main_), run.caption == kClassicCaption ? kOfficialCaption : kClassicCaption);
    }
    EXPECT_EQ(StoredChoice(), run.stored);
    CloseWithAltC();
  }
  // The registry is all it wrote to.
  EXPECT_TRUE(DirectoryIsEmpty());
}

// A value the program did not write, or not as it writes it, means the classic rules: no error
// box, no crash, and the value stays as it was.
TEST_F(RememberedRules, AnUnexpectedValueStartsClassic) {
  const DWORD seven = 7;
  const unsigned long long one64 = 1;
  const wchar_t oneText[] = L"1";
  const BYTE oneByte = 1;
  struct Stored {
    const char* name;
    DWORD type;
    const void* data;
    DWORD size;
  };
  const Stored values[] = {
      {"a number other than 0 and 1", REG_DWORD, &seven, sizeof seven},
      {"a string", REG_SZ, oneText, sizeof oneText},
      {"a QWORD", REG_QWORD, &one64, sizeof one64},
      {"one byte", REG_BINARY, &oneByte, sizeof oneByte},
  };
  for (const Stored& v : values) {
    SCOPED_TRACE(v.name);
    StoreSetting(v.type, v.data, v.size);
    Start(SW_SHOWNORMAL, kClassicCaption);
    FindInput();
    EXPECT_TRUE(Converts(L"Хат", L"Hat")) << ::testing::PrintToString(BoxText(output_));
    CloseWithAltC();
    DWORD type = REG_NONE, size = 0;
    EXPECT_TRUE(StoredValue(type, size));
    EXPECT_EQ(type, v.type);
    EXPECT_EQ(size, v.size);
  }
}

}  // namespace
