// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real main window with real keyboard input. The window and its message loop run on a
// thread of their own, as the program runs them; the test thread sends keys with SendInput and
// reads the controls back. Runs under Wine in a virtual desktop.
#include "Unit1.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <psapi.h>
#include <richedit.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "Gdi.h"
#include "official/official.h"
#include "testing.h"

using toolkit::Application;
using toolkit::Utf8;
using toolkit::testing::ClientBounds;
using toolkit::testing::ErrorBoxMessage;
using toolkit::testing::FindErrorBox;
using toolkit::testing::Key;
using toolkit::testing::SameRect;
using toolkit::testing::Scaled;
using toolkit::testing::Send;
using toolkit::testing::TextOf;
using toolkit::testing::UnicodeKey;
using toolkit::testing::WaitFor;

namespace {

constexpr DWORD kWaitMs = 10000;
// Pressed after the keys under test: once the window's thread takes it from its queue, every
// key before it has been handled.
constexpr WORD kMarkerKey = VK_F24;

HANDLE markerSeen = nullptr;
HHOOK keyboardHook = nullptr;

LRESULT CALLBACK KeyboardHook(int code, WPARAM wp, LPARAM lp) {
  const bool keyDown = (static_cast<DWORD>(lp) & 0x80000000u) == 0;
  if (code == HC_ACTION && wp == kMarkerKey && keyDown) ::SetEvent(markerSeen);
  return ::CallNextHookEx(keyboardHook, code, wp, lp);
}

bool IsChecked(HWND radio) { return ::SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Where the window keeps the user's choice of rules.
constexpr wchar_t kSettingsKey[] = L"Software\\zoriven";
constexpr wchar_t kOfficialRulesValue[] = L"OfficialRules";

// Every window starts from a fresh installation's registry unless its test says otherwise, and
// leaves none of its choices to the next test.
void ForgetSettings() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }

// A rectangle's corners as a list, which a failed comparison prints.
std::vector<LONG> Corners(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

// The controls, found once the window is up.
struct Handles {
  HWND form, app, convert, input, output, clear, exit, group, latinToCyrillic, cyrillicToLatin,
      label1, label2;
};

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetSettings();
    if (storeSettings_) storeSettings_();
    markerSeen = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    toolkit::testing::WindowThread::Steps steps;
    steps.createForms = [this] { CreateForms(); };
    steps.afterRun = [] { ::UnhookWindowsHookEx(keyboardHook); };
    ASSERT_TRUE(ui_.Start(steps, kWaitMs));
    if (showCmd_ != SW_SHOWMINNOACTIVE) {
      ASSERT_TRUE(BringToFront());
    }
    // The handlers under watch: counted, then run as before.
    Invoke([this] {
      auto convert = Form1->BitBtn1.OnClick;
      Form1->BitBtn1.OnClick = [this, convert](toolkit::TObject* sender) {
        ++convertClicks_;
        convert(sender);
      };
      auto clear = Form1->BitBtn2.OnClick;
      Form1->BitBtn2.OnClick = [this, clear](toolkit::TObject* sender) {
        ++clearClicks_;
        clear(sender);
      };
      auto change = Form1->RichEdit1.OnChange;
      Form1->RichEdit1.OnChange = [this, change](toolkit::TObject* sender) {
        ++inputChanges_;
        change(sender);
      };
    });
  }

  void TearDown() override {
    if (!Closed()) ::PostMessageW(h_.form, WM_CLOSE, 0, 0);
    if (!ui_.Ended(kWaitMs)) {
      ADD_FAILURE() << "the window did not close";
      ::ExitProcess(1);  // a window thread that does not end cannot be joined
    }
    ui_.Join();
    // Nothing is left behind.
    EXPECT_FALSE(::IsWindow(h_.form));
    EXPECT_FALSE(::IsWindow(h_.app));
    EXPECT_EQ(Form1, nullptr);
    ::CloseHandle(markerSeen);
    ForgetSettings();
  }

  // On the window thread: the program's start, with the keyboard hook that sees the marker key.
  void CreateForms() {
    Application.Title(L"zoriven");
    Application.ShowCmd = showCmd_;
    Application.CreateForm(Form1);
    h_ = {Form1->Handle(),
          Application.Handle(),
          Form1->BitBtn1.Handle(),
          Form1->RichEdit1.Handle(),
          Form1->RichEdit2.Handle(),
          Form1->BitBtn2.Handle(),
          Form1->BitBtn3.Handle(),
          Form1->GroupBox1.Handle(),
          Form1->RadioButton1.Handle(),
          Form1->RadioButton2.Handle(),
          Form1->Label1.Handle(),
          Form1->Label2.Handle()};
    keyboardHook = ::SetWindowsHookExW(WH_KEYBOARD, KeyboardHook, nullptr, ::GetCurrentThreadId());
  }

  // Runs `fn` on the window's thread and waits for it.
  void Invoke(const std::function<void()>& fn) { ui_.Invoke(fn); }

  bool BringToFront() {
    ::SetForegroundWindow(h_.form);
    return WaitFor([this] { return ::GetForegroundWindow() == h_.form; });
  }

  // Waits until the window's thread has handled every key sent so far.
  bool Settle() {
    Send({Key(kMarkerKey, false), Key(kMarkerKey, true)});
    return ::WaitForSingleObject(markerSeen, kWaitMs) == WAIT_OBJECT_0;
  }

  // Presses `vk` with the modifier keys held.
  void Press(WORD vk, std::vector<WORD> modifiers = {}) {
    std::vector<INPUT> inputs;
    for (WORD m : modifiers) inputs.push_back(Key(m, false));
    inputs.push_back(Key(vk, false));
    inputs.push_back(Key(vk, true));
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
      inputs.push_back(Key(*it, true));
    Send(inputs);
  }

  void Type(std::wstring_view text) {
    for (wchar_t unit : text) Send({UnicodeKey(unit, false), UnicodeKey(unit, true)});
  }

  HWND Focus() const { return toolkit::testing::FocusIn(ui_.ThreadId()); }

  bool Closed() const { return ui_.Ended(); }

  // The visible menu (context menu or system menu) of the window's thread, or null.
  HWND OpenMenu() const {
    HWND menu = ::FindWindowW(L"#32768", nullptr);
    return menu && ::IsWindowVisible(menu) &&
                   ::GetWindowThreadProcessId(menu, nullptr) == ui_.ThreadId()
               ? menu
               : nullptr;
  }

  // A click of the left (or right) mouse button at a point of the screen.
  void Click(POINT at, bool right = false) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT click[3]{};
    for (INPUT& in : click) {
      in.type = INPUT_MOUSE;
      in.mi.dx = at.x * 65535 / (width - 1);
      in.mi.dy = at.y * 65535 / (height - 1);
      in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    click[1].mi.dwFlags |= right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    click[2].mi.dwFlags |= right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    Send({click[0], click[1], click[2]});
  }
  // Waits for the program's end; its exit code.
  int ExitCode() {
    EXPECT_TRUE(ui_.Ended(kWaitMs)) << "the program did not end";
    return ui_.ExitCode();
  }

  // Which of the convert, clear and exit buttons show the default-button border.
  std::vector<bool> Bordered() {
    std::vector<bool> shows;
    Invoke([&shows] {
      shows = {Form1->BitBtn1.ShowsDefault(), Form1->BitBtn2.ShowsDefault(),
               Form1->BitBtn3.ShowsDefault()};
    });
    return shows;
  }

  // Moves the focus with Tab (positive) or Shift+Tab (negative) from where it is.
  void Tab(int times) {
    for (int i = 0; i < std::abs(times); ++i) {
      if (times > 0)
        Press(VK_TAB);
      else
        Press(VK_TAB, {VK_SHIFT});
    }
    ASSERT_TRUE(Settle());
  }

  int showCmd_ = SW_SHOWNORMAL;          // how the program was asked to show its window
  std::function<void()> storeSettings_;  // puts a setting in the registry before the window starts
  toolkit::testing::WindowThread ui_;
  Handles h_{};
  int convertClicks_ = 0;
  int clearClicks_ = 0;
  int inputChanges_ = 0;
};

TEST_F(MainWindow, StartsAsLaidOut) {
  EXPECT_EQ(Focus(), h_.input);
  EXPECT_EQ(TextOf(h_.form), L"tulvemana");
  EXPECT_EQ(TextOf(h_.app), L"zoriven");
  // The application's window owns the main window (and so the task-bar button).
  EXPECT_EQ(::GetWindow(h_.form, GW_OWNER), h_.app);
  EXPECT_TRUE(IsChecked(h_.cyrillicToLatin));
  EXPECT_FALSE(IsChecked(h_.latinToCyrillic));
  EXPECT_EQ(TextOf(h_.input), L"");
  EXPECT_EQ(TextOf(h_.output), L"");
  EXPECT_EQ(TextOf(h_.label1), L"w - ы");
  EXPECT_EQ(TextOf(h_.label2), L"c - ц");
  EXPECT_EQ(TextOf(h_.convert), L"Bajarish");
  EXPECT_EQ(TextOf(h_.clear), L"Tozalash");
  EXPECT_EQ(TextOf(h_.exit), L"&Chiqish");
  EXPECT_EQ(TextOf(h_.cyrillicToLatin), L"Kiril  ------> Lotin");
  EXPECT_EQ(TextOf(h_.latinToCyrillic), L"Lotin -----> Kiril");
  EXPECT_EQ(::GetParent(h_.cyrillicToLatin), h_.group);

  auto scaled = [](int l, int t, int w, int hgt) { return Corners(Scaled(l, t, w, hgt)); };
  auto rect = Corners;
  RECT window;
  ::GetWindowRect(h_.form, &window);
  EXPECT_EQ(rect(window), scaled(213, 89, 621, 523));
  EXPECT_EQ(rect(ClientBounds(h_.label1)), scaled(72, 8, 49, 24));
  EXPECT_EQ(rect(ClientBounds(h_.label2)), scaled(184, 8, 43, 24));
  EXPECT_EQ(rect(ClientBounds(h_.input)), scaled(24, 40, 261, 361));
  EXPECT_EQ(rect(ClientBounds(h_.output)), scaled(328, 40, 261, 361));
  EXPECT_EQ(rect(ClientBounds(h_.convert)), scaled(185, 431, 101, 33));
  EXPECT_EQ(rect(ClientBounds(h_.clear)), scaled(328, 432, 101, 33));
  EXPECT_EQ(rect(ClientBounds(h_.exit)), scaled(488, 432, 101, 33));
  EXPECT_EQ(rect(ClientBounds(h_.group)), scaled(24, 410, 151, 63));
  EXPECT_EQ(rect(ClientBounds(h_.cyrillicToLatin)), scaled(12, 15, 133, 17));
  EXPECT_EQ(rect(ClientBounds(h_.latinToCyrillic)), scaled(12, 38, 129, 17));
}

TEST_F(MainWindow, TypingConvertsAtOnceInBothDirections) {
  Type(L"Ўзбек");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"O'zbek");
  Press(VK_BACK);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"O'zbe");

  // Latin to Cyrillic: to the radio buttons, Up checks the other one; back to the input.
  Tab(4);
  ASSERT_EQ(Focus(), h_.cyrillicToLatin);
  Press(VK_UP);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(IsChecked(h_.latinToCyrillic));
  EXPECT_FALSE(IsChecked(h_.cyrillicToLatin));
  EXPECT_EQ(TextOf(h_.output), L"O'zbe");  // checking converts nothing
  Tab(2);
  ASSERT_EQ(Focus(), h_.input);
  Press(VK_END, {VK_CONTROL});
  Type(L" shahar");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.input), L"Ўзбе shahar");
  EXPECT_EQ(TextOf(h_.output), L"Ўзбе шахар");
}

TEST_F(MainWindow, SwitchingDirectionWaitsForTheNextChangeOrConvertButton) {
  Type(L"salom");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"salom");
  Tab(4);
  Press(VK_DOWN);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(IsChecked(h_.latinToCyrillic));
  EXPECT_EQ(TextOf(h_.output), L"salom");
  EXPECT_EQ(convertClicks_, 0);
  // Tab reaches the checked radio button only; from it, on to the convert button.
  Tab(1);
  ASSERT_EQ(Focus(), h_.convert);
  Tab(-1);
  ASSERT_EQ(Focus(), h_.latinToCyrillic);
  Tab(1);
  Press(VK_SPACE);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(convertClicks_, 1);
  EXPECT_EQ(TextOf(h_.output), L"салом");
  EXPECT_EQ(Focus(), h_.input);  // the conversion puts the focus into the input
}

TEST_F(MainWindow, ClearEmptiesBothBoxesAfterConvertingTheEmptyInput) {
  Type(L"Salom");
  ASSERT_TRUE(Settle());
  const int changes = inputChanges_;
  Tab(2);
  ASSERT_EQ(Focus(), h_.clear);
  Press(VK_RETURN);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(clearClicks_, 1);
  EXPECT_EQ(inputChanges_, changes + 1);  // emptying the input converted once more
  EXPECT_EQ(TextOf(h_.input), L"");
  EXPECT_EQ(TextOf(h_.output), L"");
  EXPECT_EQ(Focus(), h_.input);
  EXPECT_TRUE(IsChecked(h_.cyrillicToLatin));
}

TEST_F(MainWindow, ClearWithEmptyInputEmptiesTheOutputWithoutConverting) {
  Tab(1);
  ASSERT_EQ(Focus(), h_.output);
  Type(L"qwerty");
  Press(VK_RETURN);
  Type(L"x");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"qwerty\r\nx");
  Tab(1);
  ASSERT_EQ(Focus(), h_.clear);
  Press(VK_RETURN);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(clearClicks_, 1);
  EXPECT_EQ(inputChanges_, 0);
  EXPECT_EQ(TextOf(h_.output), L"");
  EXPECT_EQ(Focus(), h_.input);
  EXPECT_TRUE(IsChecked(h_.cyrillicToLatin));
}

TEST_F(MainWindow, ResizingMovesNothingAndASmallWindowScrolls) {
  const RECT input = ClientBounds(h_.input), exit = ClientBounds(h_.exit);
  RECT window;
  ::GetWindowRect(h_.form, &window);
  auto same = SameRect;
  auto resize = [this](int width, int height) {
    Invoke([this, width, height] {
      ::SetWindowPos(h_.form, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    });
  };
  auto scrollBars = [this] {
    return ::GetWindowLongW(h_.form, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL);
  };

  resize(900, 700);
  EXPECT_TRUE(same(ClientBounds(h_.input), input));
  EXPECT_TRUE(same(ClientBounds(h_.exit), exit));
  EXPECT_EQ(scrollBars(), 0);

  resize(300, 250);
  EXPECT_EQ(scrollBars(), WS_HSCROLL | WS_VSCROLL);
  EXPECT_TRUE(same(ClientBounds(h_.input), input));
  // Scrolled to the bottom right, the exit button comes into view, its size unchanged.
  Invoke([this] {
    ::SendMessageW(h_.form, WM_VSCROLL, SB_BOTTOM, 0);
    ::SendMessageW(h_.form, WM_HSCROLL, SB_RIGHT, 0);
  });
  const RECT scrolled = ClientBounds(h_.exit);
  RECT client;
  ::GetClientRect(h_.form, &client);
  EXPECT_LT(scrolled.top, exit.top);
  EXPECT_LE(scrolled.bottom, client.bottom);
  EXPECT_LE(scrolled.right, client.right);
  EXPECT_EQ(scrolled.right - scrolled.left, exit.right - exit.left);
  EXPECT_EQ(scrolled.bottom - scrolled.top, exit.bottom - exit.top);

  // Back to its size, nothing is scrolled and the scroll bars are gone.
  resize(window.right - window.left, window.bottom - window.top);
  EXPECT_EQ(scrollBars(), 0);
  EXPECT_TRUE(same(ClientBounds(h_.exit), exit));
}

// Whether a control is in view in the form's client area: whole, or, where it is longer than the
// client area, from its start (its top or left edge).
::testing::AssertionResult InView(HWND control, HWND form) {
  RECT rc;
  ::GetWindowRect(control, &rc);
  ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rc), 2);
  RECT client;
  ::GetClientRect(form, &client);
  auto along = [](LONG low, LONG high, LONG size) {
    return (low >= 0 && high <= size) || (high - low > size && low == 0);
  };
  if (along(rc.left, rc.right, client.right) && along(rc.top, rc.bottom, client.bottom))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the control at " << ::testing::PrintToString(Corners(rc)) << " in a client area of "
         << client.right << " by " << client.bottom;
}

// In a window smaller than its controls, the control Tab or Shift+Tab gives the focus to is
// scrolled into view, so Enter never acts on a button the user cannot see.
TEST_F(MainWindow, TabInASmallWindowScrollsTheFocusedControlIntoView) {
  Invoke([this] { ::SetWindowPos(h_.form, nullptr, 0, 0, 300, 250, SWP_NOMOVE | SWP_NOZORDER); });
  ASSERT_EQ(Focus(), h_.input);
  const std::vector<HWND> order = {h_.output,          h_.clear,   h_.exit,
                                   h_.cyrillicToLatin, h_.convert, h_.input};
  for (int round = 0; round < 2; ++round) {
    for (HWND expected : order) {
      Tab(1);
      ASSERT_EQ(Focus(), expected);
      EXPECT_TRUE(InView(expected, h_.form)) << "Tab to " << Utf8(TextOf(expected));
    }
  }
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    Tab(-1);
    ASSERT_EQ(Focus(), *it);
    EXPECT_TRUE(InView(*it, h_.form)) << "Shift+Tab to " << Utf8(TextOf(*it));
  }
  // Enter on the exit button, now in view, closes the window.
  ASSERT_EQ(Focus(), h_.output);
  Tab(2);
  ASSERT_EQ(Focus(), h_.exit);
  ASSERT_TRUE(InView(h_.exit, h_.form));
  Press(VK_RETURN);
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(MainWindow, TabCyclesThroughTheControls) {
  const std::vector<HWND> order = {h_.output,          h_.clear,   h_.exit,
                                   h_.cyrillicToLatin, h_.convert, h_.input};
  for (HWND expected : order) {
    Tab(1);
    EXPECT_EQ(Focus(), expected);
  }
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    Tab(-1);
    EXPECT_EQ(Focus(), *it);
  }
  Tab(-1);
  EXPECT_EQ(Focus(), h_.input);
}

// The focused button shows the default-button border; away from the buttons, "Bajarish" does.
TEST_F(MainWindow, DefaultButtonBorderFollowsTheFocus) {
  auto bordered = [this] { return Bordered(); };
  auto defId = [this] { return LOWORD(::SendMessageW(h_.form, DM_GETDEFID, 0, 0)); };
  EXPECT_EQ(bordered(), (std::vector<bool>{true, false, false}));  // focus in the input box
  Tab(2);
  ASSERT_EQ(Focus(), h_.clear);
  EXPECT_EQ(bordered(), (std::vector<bool>{false, true, false}));
  Tab(1);
  ASSERT_EQ(Focus(), h_.exit);
  EXPECT_EQ(bordered(), (std::vector<bool>{false, false, true}));
  Tab(1);
  ASSERT_EQ(Focus(), h_.cyrillicToLatin);
  EXPECT_EQ(bordered(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(defId(), ::GetDlgCtrlID(h_.convert));
}

// The border is put right when the focus moves without the dialog manager (the mouse), and when
// the dialog manager takes it away while the focus stays where it is.
TEST_F(MainWindow, DefaultButtonBorderFollowsTheMouseAndComesBack) {
  using Borders = std::vector<bool>;
  auto centre = [](HWND w) {
    RECT rc;
    ::GetWindowRect(w, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  };
  auto mouse = [](POINT at, DWORD button) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = at.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = at.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | button;
    toolkit::testing::Send({in});
  };
  // The button takes the focus when pressed; let go away from it, it is not clicked (a click of
  // Clear would give the focus back to the input box).
  mouse(centre(h_.clear), MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(WaitFor([this] { return Focus() == h_.clear; }));
  EXPECT_TRUE(WaitFor([this] { return Bordered() == Borders{false, true, false}; }));
  mouse(centre(h_.output), MOUSEEVENTF_LEFTUP);
  Click(centre(h_.input));
  ASSERT_TRUE(WaitFor([this] { return Focus() == h_.input; }));
  EXPECT_EQ(clearClicks_, 0);
  EXPECT_TRUE(WaitFor([this] { return Bordered() == Borders{true, false, false}; }));
  // What the dialog manager sends when the focus leaves the buttons; the next message of the form
  // brings the border back.
  ::SendMessageW(h_.convert, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(WaitFor([this] { return Bordered() == Borders{true, false, false}; }));
  EXPECT_EQ(Focus(), h_.input);
}

TEST_F(MainWindow, FocusComesBackWhereItWas) {
  Tab(1);
  ASSERT_EQ(Focus(), h_.output);
  // Another window takes the foreground, then the user comes back.
  HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                 200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  ::SetForegroundWindow(other);
  EXPECT_TRUE(WaitFor([other] { return ::GetForegroundWindow() == other; }));
  EXPECT_TRUE(WaitFor([this] { return ::GetActiveWindow() != h_.form; }));
  ASSERT_TRUE(BringToFront());
  EXPECT_TRUE(WaitFor([this] { return Focus() == h_.output; }));
  ::DestroyWindow(other);
  ASSERT_TRUE(BringToFront());
  EXPECT_TRUE(WaitFor([this] { return Focus() == h_.output; }));
}

TEST_F(MainWindow, UzbekLettersConvertAndOtherCharactersSurvive) {
  const std::wstring emoji = L"\U0001F600";
  Type(L"Ўқ" + emoji + L" шаҳар Ќ Ёқимли");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"O'q" + emoji + L" shahar Ќ Yoqimli");
  // Latin to Cyrillic reads the modifier letters ʻ and ʼ as the apostrophe.
  Tab(4);
  Press(VK_UP);
  Tab(2);
  ASSERT_EQ(Focus(), h_.input);
  Press('A', {VK_CONTROL});
  Type(L"Oʻzbekiston yoʻl maʼno");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"Ўзбекистон йўл маъно");
}

// ---- The switch between the classic and the official rules, in the window's system menu.

constexpr UINT kOfficialRulesCommand = 0x0100;

// What the official rules make of a text: the window must show exactly this. (They give "Xat",
// "XAT" and "Хат йўл" for the texts below, where the classic rules give "Hat", "HAT" and "Xат
// йўл".)
std::wstring Official(zoriven::Direction direction, const std::wstring& text) {
  std::u16string out;
  zoriven::TransliterateOfficialUtf16(direction, zoriven::Apostrophe::kModifier,
                                      std::u16string(text.begin(), text.end()), out);
  return std::wstring(out.begin(), out.end());
}

class RulesSwitch : public MainWindow {
 protected:
  HMENU SystemMenu() const { return ::GetSystemMenu(h_.form, FALSE); }
  int ItemPosition() const { return ::GetMenuItemCount(SystemMenu()) - 1; }
  bool OfficialChecked() const {
    return (::GetMenuState(SystemMenu(), kOfficialRulesCommand, MF_BYCOMMAND) & MF_CHECKED) != 0;
  }

  bool MenuOpens() {
    return WaitFor([this] { return OpenMenu() != nullptr; });
  }
  // Waits for the menu to close and for the command it posted to be handled.
  bool MenuCloses() {
    return WaitFor([this] { return OpenMenu() == nullptr; }) && Settle();
  }

  // The point of the title bar that opens the system menu (the icon at its left).
  bool FindSystemMenuButton(POINT& at) const {
    RECT window;
    ::GetWindowRect(h_.form, &window);
    for (at.y = window.top; at.y < window.top + 40; ++at.y) {
      for (at.x = window.left; at.x < window.left + 40; ++at.x) {
        if (::SendMessageW(h_.form, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) == HTSYSMENU) {
          at.x += 3;  // inside the icon, not on its edge
          at.y += 3;
          return true;
        }
      }
    }
    return false;
  }

  // Picks the item with the mouse: a click on the icon opens the menu, a click on the item picks
  // it. Returns whether it showed checked in the open menu before.
  bool ClickItem() {
    POINT icon;
    EXPECT_TRUE(FindSystemMenuButton(icon));
    Click(icon);
    EXPECT_TRUE(MenuOpens());
    const bool shownChecked = OfficialChecked();
    RECT item;
    EXPECT_TRUE(::GetMenuItemRect(h_.form, SystemMenu(), static_cast<UINT>(ItemPosition()), &item));
    Click({(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    EXPECT_TRUE(MenuCloses());
    return shownChecked;
  }

  // Picks the item with the keyboard: Alt+Space opens the menu, then its access key.
  void PressItem() {
    Press(VK_SPACE, {VK_MENU});
    ASSERT_TRUE(MenuOpens());
    Press('I');
    ASSERT_TRUE(MenuCloses());
  }

  // The output once the window has converted: the switch converts without waiting for a key.
  bool OutputBecomes(const std::wstring& expected) {
    return WaitFor([&] { return TextOf(h_.output) == expected; });
  }
};

TEST_F(RulesSwitch, SystemMenuEndsWithTheUncheckedItem) {
  HMENU menu = SystemMenu();
  const int last = ItemPosition();
  ASSERT_GT(last, 0);
  EXPECT_EQ(::GetMenuItemID(menu, last), kOfficialRulesCommand);
  wchar_t caption[64] = L"";
  ::GetMenuStringW(menu, static_cast<UINT>(last), caption, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(caption), L"Rasmiy &imlo (1995)");
  EXPECT_TRUE(::GetMenuState(menu, static_cast<UINT>(last - 1), MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_FALSE(OfficialChecked());
  // The window starts with the classic rules.
  Type(L"Хат");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"Hat");
}

// Alt+Space, then the access key or the arrow keys and Enter, in both directions.
TEST_F(RulesSwitch, KeyboardSwitchesAndConvertsAtOnce) {
  const std::wstring cyrillic = L"Хат Ўзбекистон";
  const std::wstring classic = L"Hat O'zbekiston";
  ASSERT_NE(Official(zoriven::Direction::kCyrillicToLatin, cyrillic), classic);
  Type(cyrillic);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(TextOf(h_.output), classic);
  const int changes = inputChanges_;

  PressItem();
  EXPECT_TRUE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(Official(zoriven::Direction::kCyrillicToLatin, cyrillic)));
  EXPECT_EQ(Focus(), h_.input);
  EXPECT_EQ(TextOf(h_.input), cyrillic);
  EXPECT_EQ(inputChanges_, changes);
  // Typing goes on by the official rules.
  Type(L" қ");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), Official(zoriven::Direction::kCyrillicToLatin, cyrillic + L" қ"));

  // Back: the menu opens on its first item; Up wraps round to the last, ours.
  Press(VK_SPACE, {VK_MENU});
  ASSERT_TRUE(MenuOpens());
  Press(VK_UP);
  Press(VK_RETURN);
  ASSERT_TRUE(MenuCloses());
  EXPECT_FALSE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(classic + L" q"));

  // Latin to Cyrillic: the radio button, then new text, then the switch.
  Tab(4);
  Press(VK_UP);
  Tab(2);
  ASSERT_EQ(Focus(), h_.input);
  Press('A', {VK_CONTROL});
  const std::wstring latin = L"Xat yoʻl";
  Type(latin);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(TextOf(h_.output), L"Xат йўл");
  ASSERT_NE(Official(zoriven::Direction::kLatinToCyrillic, latin), L"Xат йўл");
  PressItem();
  EXPECT_TRUE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(Official(zoriven::Direction::kLatinToCyrillic, latin)));
  PressItem();
  EXPECT_FALSE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(L"Xат йўл"));
}

// The hints "w - ы" and "c - ц" tell how the classic rules write those letters: they show only
// while the classic rules are in force, and nothing else moves when they go.
TEST_F(RulesSwitch, HintLabelsShowOnlyWithTheClassicRules) {
  const HWND others[] = {h_.input, h_.output, h_.convert,         h_.clear,
                         h_.exit,  h_.group,  h_.latinToCyrillic, h_.cyrillicToLatin};
  std::vector<std::vector<LONG>> places;
  for (HWND control : others) places.push_back(Corners(ClientBounds(control)));
  auto hintsShown = [this] {
    return std::vector<bool>{::IsWindowVisible(h_.label1) != FALSE,
                             ::IsWindowVisible(h_.label2) != FALSE};
  };
  EXPECT_EQ(hintsShown(), (std::vector<bool>{true, true}));
  PressItem();
  ASSERT_TRUE(OfficialChecked());
  EXPECT_EQ(hintsShown(), (std::vector<bool>{false, false}));
  for (size_t i = 0; i < places.size(); ++i)
    EXPECT_EQ(Corners(ClientBounds(others[i])), places[i]) << Utf8(TextOf(others[i]));
  PressItem();
  ASSERT_FALSE(OfficialChecked());
  EXPECT_EQ(hintsShown(), (std::vector<bool>{true, true}));
}

// A click on the title bar's icon, then on the item; the open menu shows the check.
TEST_F(RulesSwitch, MouseSwitchesAndTheMenuShowsTheCheck) {
  const std::wstring cyrillic = L"Хат";
  Type(cyrillic);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(TextOf(h_.output), L"Hat");

  EXPECT_FALSE(ClickItem());
  EXPECT_TRUE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(Official(zoriven::Direction::kCyrillicToLatin, cyrillic)));
  EXPECT_EQ(Focus(), h_.input);
  // The choice holds for new text too.
  Press('A', {VK_CONTROL});
  Type(L"ХАТ");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), Official(zoriven::Direction::kCyrillicToLatin, L"ХАТ"));
  ASSERT_NE(TextOf(h_.output), L"HAT");

  // A byte order mark at the start stays in front of the output, once, as with the classic rules.
  Invoke([] { Form1->RichEdit1.SetText(L"\uFEFFХАТ"); });
  EXPECT_TRUE(OutputBecomes(L"\uFEFF" + Official(zoriven::Direction::kCyrillicToLatin, L"ХАТ")));

  EXPECT_TRUE(ClickItem());
  EXPECT_FALSE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(L"\uFEFFHAT"));
  EXPECT_FALSE(Closed());
}

// Compares two long texts, reporting only where they first differ (EXPECT_EQ's report of two
// long strings is too big).
::testing::AssertionResult SameText(const std::wstring& got, const std::wstring& expected) {
  const auto wrong = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  if (wrong.first == got.end() && wrong.second == expected.end())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "lengths " << got.size() << " and " << expected.size()
                                       << ", first difference at " << (wrong.first - got.begin());
}

// Text from a file saved with a byte order mark starts with U+FEFF: the mark stays in front of
// the output and the text starts after it ("е" at the start of a text is "ye").
TEST_F(MainWindow, PastedByteOrderMarkIsKeptAndTheTextStartsAfterIt) {
  const auto paste = [this](const std::wstring& text) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    std::memcpy(::GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    ::CloseClipboard();
    Press('A', {VK_CONTROL});
    Press('V', {VK_CONTROL});
    ASSERT_TRUE(Settle());
  };
  paste(L"\uFEFFер");
  EXPECT_EQ(TextOf(h_.input), L"\uFEFFер");
  EXPECT_EQ(TextOf(h_.output), L"\uFEFFyer");
  paste(L"ер \uFEFF");  // only a mark at the start is one
  EXPECT_EQ(TextOf(h_.output), L"yer \uFEFF");

  Tab(4);
  ASSERT_EQ(Focus(), h_.cyrillicToLatin);
  Press(VK_UP);
  Tab(2);
  ASSERT_EQ(Focus(), h_.input);
  paste(L"\uFEFFekin");
  EXPECT_EQ(TextOf(h_.output), L"\uFEFFэкин");
}

TEST_F(MainWindow, LongestInputGivesItsWholeOutput) {
  // 40,000 "ш" in lines of 100: past the box's limit for typing, and the output is twice that.
  // (In lines because Wine's rich edit lays out one paragraph of many thousand characters very
  // slowly.)
  std::wstring input;
  for (int line = 0; line < 400; ++line) input += std::wstring(100, L'ш') + L"\r\n";
  Invoke([&input] { Form1->RichEdit1.SetText(input); });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(::GetWindowTextLengthW(h_.input), 40800);
  const std::wstring output = TextOf(h_.output);
  std::wstring expected;
  for (int line = 0; line < 400; ++line) {
    for (int i = 0; i < 100; ++i) expected += L"sh";
    expected += L"\r\n";
  }
  EXPECT_EQ(output.size(), 80800u);
  EXPECT_TRUE(SameText(output, expected));
}

TEST_F(MainWindow, SettingTheSameTextRaisesNoChange) {
  Type(L"abc");
  ASSERT_TRUE(Settle());
  const int changes = inputChanges_;
  Invoke([] { Form1->RichEdit1.SetText(L"abc"); });
  EXPECT_EQ(inputChanges_, changes);
  Invoke([] { Form1->RichEdit1.SetText(L"abd"); });
  EXPECT_EQ(inputChanges_, changes + 1);
  EXPECT_EQ(TextOf(h_.output), L"abd");
}

TEST_F(MainWindow, LineBreaksSurviveTheConversion) {
  Type(L"Шахар");
  Press(VK_RETURN);
  Type(L"ер");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.input), L"Шахар\r\nер");
  EXPECT_EQ(TextOf(h_.output), L"Shahar\r\ner");
  EXPECT_EQ(::SendMessageW(h_.output, EM_GETLINECOUNT, 0, 0), 2);
}

BOOL CALLBACK FindStopIcon(HWND child, LPARAM lp) {
  const auto icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
  if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && icon &&
      icon == ::LoadIconW(nullptr, IDI_HAND)) {
    *reinterpret_cast<bool*>(lp) = true;
    return FALSE;
  }
  return TRUE;
}

// Whether the box shows the stop icon (MB_ICONSTOP).
bool HasStopIcon(HWND box) {
  bool found = false;
  ::EnumChildWindows(box, FindStopIcon, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The font a control draws its text in: a rich edit box's default character format, the font
// of any other control.
LOGFONTW FontOfControl(HWND control) {
  LOGFONTW font{};
  wchar_t cls[32] = L"";
  ::GetClassNameW(control, cls, 32);
  if (::lstrcmpiW(cls, RICHEDIT_CLASSW) != 0) {
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    return font;
  }
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  ::SendMessageW(control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  font.lfHeight = -toolkit::testing::Scaled(::MulDiv(format.yHeight, 96, 1440));
  font.lfWeight = (format.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = format.bCharSet;
  ::lstrcpynW(font.lfFaceName, format.szFaceName, LF_FACESIZE);
  return font;
}

// Every letter of Uzbek text, Cyrillic and Latin, has a glyph in each font the window draws
// text in (under Wine, in the fonts the prefix maps those names to).
TEST_F(MainWindow, WindowFontsHaveEveryUzbekLetter) {
  const std::wstring letters =
      L"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЪЭЮЯЎҚҒҲабвгдеёжзийклмнопрстуфхцчшъэюяўқғҳ"
      L"ABDEFGHIJKLMNOPQRSTUVXYZabdefghijklmnopqrstuvxyzʻʼ‘’'";
  HDC dc = ::GetDC(nullptr);
  for (HWND control : {h_.input, h_.output, h_.label1, h_.convert, h_.exit, h_.latinToCyrillic}) {
    const LOGFONTW asked = FontOfControl(control);
    ASSERT_NE(asked.lfFaceName[0], L'\0');
    const toolkit::GdiObject<HFONT> font(::CreateFontIndirectW(&asked));
    const toolkit::Selected selected(dc, font.Get());
    wchar_t face[LF_FACESIZE] = L"";
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    std::vector<WORD> glyphs(letters.size());
    ::GetGlyphIndicesW(dc, letters.c_str(), static_cast<int>(letters.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS);
    std::wstring missing;
    for (size_t i = 0; i < letters.size(); ++i)
      if (glyphs[i] == 0xFFFF) missing += letters[i];
    EXPECT_EQ(missing, L"") << "in " << testing::PrintToString(std::wstring(asked.lfFaceName))
                            << " (drawn with " << testing::PrintToString(std::wstring(face))
                            << ") of " << testing::PrintToString(TextOf(control));
  }
  ::ReleaseDC(nullptr, dc);
}

// ---- Editing: clipboard, plain text, undo, the context menu.

// A clipboard's CF_UNICODETEXT as another program gets it: every UTF-16 unit of the block
// (GlobalSize of the handle), the NUL and whatever follows it included.
struct ClipboardBlock {
  bool present = false;
  size_t bytes = 0;
  std::wstring units;
};

ClipboardBlock ReadClipboard() {
  ClipboardBlock block;
  if (!WaitFor([] { return ::OpenClipboard(nullptr) != FALSE; })) return block;
  if (HGLOBAL data = ::GetClipboardData(CF_UNICODETEXT)) {
    block.present = true;
    block.bytes = ::GlobalSize(data);
    if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(data))) {
      block.units.assign(units, block.bytes / sizeof(wchar_t));
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return block;
}

// The block a copy of `text` must leave: the text, one NUL, nothing after it.
ClipboardBlock Exactly(const std::wstring& text) {
  return {true, (text.size() + 1) * sizeof(wchar_t), text + L'\0'};
}

bool operator==(const ClipboardBlock& a, const ClipboardBlock& b) {
  return a.present == b.present && a.bytes == b.bytes && a.units == b.units;
}

void PrintTo(const ClipboardBlock& block, std::ostream* os) {
  *os << (block.present ? "" : "no text, ") << block.bytes << " bytes:";
  for (wchar_t unit : block.units) *os << ' ' << std::hex << static_cast<unsigned>(unit);
  *os << std::dec;
}

// A context menu as it shows: each item's caption and whether it can be chosen.
struct MenuItem {
  std::wstring caption;
  bool enabled;
  bool operator==(const MenuItem& other) const {
    return caption == other.caption && enabled == other.enabled;
  }
};

class Editing : public MainWindow {
 protected:
  // Puts `text` (and, when given, a format and its bytes) on the clipboard, as another program
  // would; done on the window's thread, whose helper window then owns the clipboard.
  void SetClipboard(const std::wstring& text, UINT otherFormat = 0, const std::string& bytes = {}) {
    Invoke([&] {
      ASSERT_TRUE(::OpenClipboard(h_.form));
      ::EmptyClipboard();
      auto put = [](UINT format, const void* data, size_t size) {
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(::GlobalLock(block), data, size);
        ::GlobalUnlock(block);
        ::SetClipboardData(format, block);
      };
      if (otherFormat) put(otherFormat, bytes.c_str(), bytes.size() + 1);
      put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
      ::CloseClipboard();
    });
  }

  // Opens the context menu with Shift+F10 and returns its window.
  HWND ShowMenu() {
    Press(VK_F10, {VK_SHIFT});
    HWND menu = nullptr;
    WaitFor([&] { return (menu = OpenMenu()) != nullptr; });
    return menu;
  }

  std::vector<MenuItem> ItemsOf(HWND menuWindow) const {
    std::vector<MenuItem> items;
    auto menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
      const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      if (state & MF_SEPARATOR) continue;
      wchar_t caption[64] = L"";
      ::GetMenuStringW(menu, static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
      items.push_back({caption, (state & (MF_GRAYED | MF_DISABLED)) == 0});
    }
    return items;
  }

  // Presses `key` in the open menu and waits until the menu has closed and its command is done.
  void Choose(WORD key) {
    Press(key);
    ASSERT_TRUE(WaitFor([this] { return OpenMenu() == nullptr; }));
    ASSERT_TRUE(Settle());
  }

  // Types two lines of Cyrillic into the input; the output holds them in Latin.
  void TypeTwoLines() {
    Type(L"Йўл");
    Press(VK_RETURN);
    Type(L"кўча");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(TextOf(h_.input), L"Йўл\r\nкўча");
    ASSERT_EQ(TextOf(h_.output), L"Yo'l\r\nko'cha");
  }
};

TEST_F(Editing, BoxesArePlainTextAndTheInputHasNoTypingLimit) {
  for (HWND box : {h_.input, h_.output}) {
    EXPECT_EQ(::SendMessageW(box, EM_GETTEXTMODE, 0, 0),
              TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE);
    EXPECT_GE(static_cast<DWORD>(::SendMessageW(box, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEu);
  }
}

enum class Box { Input, Output };
enum class Selection { All, FirstLine };
enum class Action { CtrlC, CtrlInsert, WmCopy, MenuCopy, CtrlX, ShiftDelete, WmCut, MenuCut };

struct ClipboardCase {
  const char* name;
  Box box;
  Selection selection;
  Action action;
};

void PrintTo(const ClipboardCase& row, std::ostream* os) { *os << row.name; }

class CopyAndCut : public Editing, public ::testing::WithParamInterface<ClipboardCase> {};

// Exactly the selected text goes onto the clipboard, line breaks as CR LF, even with the box's
// closing paragraph mark selected (Ctrl+A); a cut takes it out of the box, and Ctrl+Z puts it
// back.
TEST_P(CopyAndCut, PutExactlyTheSelectedText) {
  const ClipboardCase& c = GetParam();
  TypeTwoLines();
  SetClipboard(L"before");
  const HWND box = c.box == Box::Input ? h_.input : h_.output;
  const std::wstring text = TextOf(box);
  if (c.box == Box::Output) Tab(1);
  ASSERT_EQ(Focus(), box);
  if (c.selection == Selection::All) {
    Press('A', {VK_CONTROL});
  } else {
    Press(VK_HOME, {VK_CONTROL});
    Press(VK_END, {VK_SHIFT});
  }
  ASSERT_TRUE(Settle());
  const std::wstring selected =
      c.selection == Selection::All ? text : text.substr(0, text.find(L'\r'));
  const std::wstring rest = c.selection == Selection::All ? L"" : text.substr(selected.size());

  bool cut = false;
  switch (c.action) {
    case Action::CtrlC:
      Press('C', {VK_CONTROL});
      break;
    case Action::CtrlInsert:
      Press(VK_INSERT, {VK_CONTROL});
      break;
    case Action::WmCopy:
      ::SendMessageW(box, WM_COPY, 0, 0);
      break;
    case Action::MenuCopy:
      ASSERT_NE(ShowMenu(), nullptr);
      Choose('N');
      break;
    case Action::CtrlX:
      Press('X', {VK_CONTROL});
      cut = true;
      break;
    case Action::ShiftDelete:
      Press(VK_DELETE, {VK_SHIFT});
      cut = true;
      break;
    case Action::WmCut:
      ::SendMessageW(box, WM_CUT, 0, 0);
      cut = true;
      break;
    case Action::MenuCut:
      ASSERT_NE(ShowMenu(), nullptr);
      Choose('K');
      cut = true;
      break;
  }
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ReadClipboard(), Exactly(selected));
  EXPECT_EQ(TextOf(box), cut ? rest : text);
  // A cut from the input converts what is left.
  const std::wstring converted = L"Yo'l\r\nko'cha";
  if (c.box == Box::Input) {
    EXPECT_EQ(TextOf(h_.output), !cut ? converted : rest.empty() ? L"" : L"\r\nko'cha");
  }
  if (!cut) return;
  Press('Z', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(box), text);
  EXPECT_EQ(TextOf(h_.output), converted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyAndCut,
    ::testing::Values(
        ClipboardCase{"CtrlCInput", Box::Input, Selection::All, Action::CtrlC},
        ClipboardCase{"CtrlCOutput", Box::Output, Selection::All, Action::CtrlC},
        ClipboardCase{"CtrlInsertInputLine", Box::Input, Selection::FirstLine, Action::CtrlInsert},
        ClipboardCase{"CtrlInsertOutput", Box::Output, Selection::All, Action::CtrlInsert},
        ClipboardCase{"WmCopyInput", Box::Input, Selection::All, Action::WmCopy},
        ClipboardCase{"WmCopyOutputLine", Box::Output, Selection::FirstLine, Action::WmCopy},
        ClipboardCase{"MenuCopyInput", Box::Input, Selection::All, Action::MenuCopy},
        ClipboardCase{"MenuCopyOutputLine", Box::Output, Selection::FirstLine, Action::MenuCopy},
        ClipboardCase{"CtrlXInput", Box::Input, Selection::All, Action::CtrlX},
        ClipboardCase{"CtrlXOutputLine", Box::Output, Selection::FirstLine, Action::CtrlX},
        ClipboardCase{"ShiftDeleteInputLine", Box::Input, Selection::FirstLine,
                      Action::ShiftDelete},
        ClipboardCase{"ShiftDeleteOutput", Box::Output, Selection::All, Action::ShiftDelete},
        ClipboardCase{"WmCutInput", Box::Input, Selection::All, Action::WmCut},
        ClipboardCase{"WmCutOutputLine", Box::Output, Selection::FirstLine, Action::WmCut},
        ClipboardCase{"MenuCutInputLine", Box::Input, Selection::FirstLine, Action::MenuCut},
        ClipboardCase{"MenuCutOutput", Box::Output, Selection::All, Action::MenuCut}),
    [](const ::testing::TestParamInfo<ClipboardCase>& row) { return std::string(row.param.name); });

TEST_F(Editing, ReadOnlyBoxCopiesButNeitherCutsNorPastes) {
  TypeTwoLines();
  ::SendMessageW(h_.input, EM_SETREADONLY, TRUE, 0);
  SetClipboard(L"before");
  Press('A', {VK_CONTROL});
  Press('X', {VK_CONTROL});
  Press(VK_DELETE, {VK_SHIFT});
  ASSERT_TRUE(Settle());
  ::SendMessageW(h_.input, WM_CUT, 0, 0);
  EXPECT_EQ(TextOf(h_.input), L"Йўл\r\nкўча");
  EXPECT_EQ(ReadClipboard(), Exactly(L"before"));
  Press('V', {VK_CONTROL});
  Press(VK_INSERT, {VK_SHIFT});
  ASSERT_TRUE(Settle());
  ::SendMessageW(h_.input, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(h_.input), L"Йўл\r\nкўча");
  Press('C', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ReadClipboard(), Exactly(L"Йўл\r\nкўча"));
}

// 200 KB of text in lines of every length from 0 to 199 characters, so CR LF pairs fall on every
// side of any block boundary of a paste done in pieces; it arrives exactly, past the control's
// default limit of 32,767 characters, by each paste key.
TEST_F(Editing, LongPasteArrivesExactly) {
  std::wstring text, converted;
  for (int line = 0; text.size() < 100000; ++line) {
    for (int i = 0; i < line % 200; ++i) {
      text += i % 2 ? L'а' : L'ш';
      converted += i % 2 ? L"a" : L"sh";
    }
    text += L"\r\n";
    converted += L"\r\n";
  }
  SetClipboard(text);
  for (const auto& keys :
       std::vector<std::pair<WORD, WORD>>{{'V', VK_CONTROL}, {VK_INSERT, VK_SHIFT}, {0, 0}}) {
    Press('A', {VK_CONTROL});
    Press(VK_DELETE);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(TextOf(h_.input), L"");
    const DWORD start = ::GetTickCount();
    if (keys.first)
      Press(keys.first, {keys.second});
    else
      ::SendMessageW(h_.input, WM_PASTE, 0, 0);
    ASSERT_TRUE(Settle());
    std::printf("paste of %zu characters: %lu ms\n", text.size(),
                static_cast<unsigned long>(::GetTickCount() - start));
    EXPECT_TRUE(SameText(TextOf(h_.input), text));
    EXPECT_TRUE(SameText(TextOf(h_.output), converted));
  }
  // One step back takes the whole paste out.
  Press('Z', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.input), L"");
}

// The process's private memory, in bytes: its commit charge, which PagefileUsage gives (Wine
// leaves PrivateUsage, the same figure, at 0).
size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

// A long day in one window: the same large text pasted (Ctrl+A, Ctrl+V) and deleted (Ctrl+A,
// Delete) again and again. What the boxes keep for undo is bounded, so the memory the process
// holds stops growing after the first cycles; and the last clear is still undoable, exactly.
TEST_F(Editing, PasteAndDeleteCyclesKeepMemoryBounded) {
  constexpr int kCycles = 20;
  constexpr int kSettledCycle = 5;
  // The cycles after the fifth may add no more than this, whatever they hold for undo. (Each
  // cycle of this text added about 3 MB when every pasted and deleted text was kept.)
  constexpr size_t kBoundBytes = 16u << 20;
  std::wstring text, converted;
  for (int line = 0; text.size() < 60000; ++line) {
    for (int i = 0; i < 60 + line % 13; ++i) {
      text += i % 2 ? L'а' : L'ш';
      converted += i % 2 ? L"a" : L"sh";
    }
    text += L"\r\n";
    converted += L"\r\n";
  }
  SetClipboard(text);
  size_t settled = 0;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    Press('A', {VK_CONTROL});
    Press('V', {VK_CONTROL});
    ASSERT_TRUE(Settle());
    ASSERT_EQ(::GetWindowTextLengthW(h_.output), static_cast<int>(converted.size()));
    Press('A', {VK_CONTROL});
    Press(VK_DELETE);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(::GetWindowTextLengthW(h_.input), 0);
    ASSERT_EQ(::GetWindowTextLengthW(h_.output), 0);
    if (cycle == kSettledCycle) settled = PrivateBytes();
  }
  const size_t last = PrivateBytes();
  std::printf("private memory after cycle %d: %.1f MB, after cycle %d: %.1f MB\n", kSettledCycle,
              static_cast<double>(settled) / (1 << 20), kCycles,
              static_cast<double>(last) / (1 << 20));
  EXPECT_LT(last, settled + kBoundBytes);

  // Undo brings the last deleted text back whole, and it is converted again.
  Press('Z', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(SameText(TextOf(h_.input), text));
  EXPECT_TRUE(SameText(TextOf(h_.output), converted));
}

// Formatted text comes in as its plain text, in the box's own font and colour, with no line
// break added.
TEST_F(Editing, RichTextPastesAsPlainText) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}{\\colortbl;\\red0\\green128\\blue0;}"
      "\\f0\\cf1\\i\\fs48 Yashil\\par matn\\par}";
  Type(L"ab");
  Press(VK_LEFT);
  ASSERT_TRUE(Settle());
  SetClipboard(L"Yashil\r\nmatn", ::RegisterClipboardFormatW(L"Rich Text Format"), rtf);
  Press('V', {VK_CONTROL});
  Type(L"x");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.input), L"aYashil\r\nmatnxb");
  EXPECT_EQ(TextOf(h_.output), L"aYashil\r\nmatnxb");

  // All of the text in one format: the box's.
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  Press('A', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  ::SendMessageW(h_.input, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  const DWORD uniform = CFM_FACE | CFM_COLOR | CFM_ITALIC | CFM_BOLD | CFM_SIZE;
  EXPECT_EQ(format.dwMask & uniform, uniform);
  EXPECT_EQ(std::wstring(format.szFaceName), L"Comic Sans MS");
  EXPECT_EQ(format.crTextColor, RGB(255, 0, 0));
  EXPECT_EQ(format.dwEffects & (CFE_ITALIC | CFE_BOLD), static_cast<DWORD>(CFE_BOLD));

  // A copy of it offers plain text only.
  Press('C', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ReadClipboard(), Exactly(L"aYashil\r\nmatnxb"));
  EXPECT_FALSE(::IsClipboardFormatAvailable(::RegisterClipboardFormatW(L"Rich Text Format")));
}

// Copying everything from the output and pasting it into the emptied input gives the same
// text, with no line break added.
TEST_F(Editing, OutputCopiedIntoTheInputGainsNoLineBreak) {
  TypeTwoLines();
  Tab(1);
  Press('A', {VK_CONTROL});
  Press('C', {VK_CONTROL});
  Tab(-1);
  Press('A', {VK_CONTROL});
  Press('V', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.input), L"Yo'l\r\nko'cha");
  EXPECT_EQ(TextOf(h_.output), L"Yo'l\r\nko'cha");
}

// How the clearing is asked for: the number of Tab presses from the input to the control, and
// the key pressed there.
struct ClearCase {
  const char* name;
  int tabs;
  WORD key;
};

void PrintTo(const ClearCase& row, std::ostream* os) { *os << row.name; }

class UndoClear : public Editing, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(UndoClear, BringsTheInputBackConverted) {
  Type(L"Салом");
  Press(VK_RETURN);
  Type(L"дунё");
  ASSERT_TRUE(Settle());
  Tab(GetParam().tabs);
  Press(GetParam().key);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(clearClicks_, 1);
  ASSERT_EQ(TextOf(h_.input), L"");
  ASSERT_EQ(TextOf(h_.output), L"");
  ASSERT_EQ(Focus(), h_.input);
  Press('Z', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.input), L"Салом\r\nдунё");
  EXPECT_EQ(TextOf(h_.output), L"Salom\r\ndunyo");
  // Typing goes on where the user left off, and a second Ctrl+Z takes that typing back.
  Type(L"!");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"Salom\r\ndunyo!");
}

INSTANTIATE_TEST_SUITE_P(Table, UndoClear,
                         ::testing::Values(ClearCase{"ClearButton", 2, VK_RETURN},
                                           ClearCase{"EscapeOnConvert", -1, VK_ESCAPE},
                                           ClearCase{"EscapeOnRadio", 4, VK_ESCAPE}),
                         [](const ::testing::TestParamInfo<ClearCase>& row) {
                           return std::string(row.param.name);
                         });

// The menu's captions, and which items apply: Undo after a change, Cut/Copy/Delete with a
// selection, Paste with text on the clipboard, Select all unless all is selected.
TEST_F(Editing, ContextMenuItemsApplyAsTheyShould) {
  Invoke([] {
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
  });
  auto items = [](bool undo, bool cut, bool copy, bool paste, bool del, bool all) {
    return std::vector<MenuItem>{{L"&Bekor qilish", undo},      {L"&Kesib olish", cut},
                                 {L"&Nusxa olish", copy},       {L"&Qo'yish", paste},
                                 {L"&O'chirish", del},          {L"&Hammasini belgilash", all},
                                 {L"Rasmiy &imlo (1995)", true}};
  };
  auto shown = [this](HWND menu) {
    std::vector<MenuItem> got = menu ? ItemsOf(menu) : std::vector<MenuItem>{};
    Press(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([this] { return OpenMenu() == nullptr; }));
    return got;
  };

  // An empty box, nothing on the clipboard.
  EXPECT_EQ(shown(ShowMenu()), items(false, false, false, false, false, false));
  // Text typed, the caret at its end; text on the clipboard.
  Type(L"salom");
  SetClipboard(L"x");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shown(ShowMenu()), items(true, false, false, true, false, true));
  // Part of it selected, menu by the menu key.
  Press(VK_LEFT, {VK_SHIFT});
  ASSERT_TRUE(Settle());
  Press(VK_APPS);
  HWND menu = nullptr;
  WaitFor([&] { return (menu = OpenMenu()) != nullptr; });
  EXPECT_EQ(shown(menu), items(true, true, true, true, true, true));
  // All of it selected.
  Press('A', {VK_CONTROL});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shown(ShowMenu()), items(true, true, true, true, true, false));
  // Read-only: only copying and selecting.
  ::SendMessageW(h_.input, EM_SETREADONLY, TRUE, 0);
  Press(VK_END);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shown(ShowMenu()), items(false, false, false, false, false, true));
  Press(VK_HOME, {VK_SHIFT});
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shown(ShowMenu()), items(false, false, true, false, false, false));
  ::SendMessageW(h_.input, EM_SETREADONLY, FALSE, 0);

  // The output box, opened by a right click into it.
  RECT box;
  ::GetWindowRect(h_.output, &box);
  Click({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, true);
  menu = nullptr;
  WaitFor([&] { return (menu = OpenMenu()) != nullptr; });
  EXPECT_EQ(Focus(), h_.output);
  EXPECT_EQ(shown(menu), items(false, false, false, true, false, true));
}

// Each command of the menu, chosen by its underlined letter.
TEST_F(Editing, ContextMenuCommandsDoWhatTheySay) {
  Type(L"салом");
  Press(VK_LEFT);
  Press(VK_LEFT, {VK_SHIFT});
  Press(VK_LEFT, {VK_SHIFT});
  ASSERT_TRUE(Settle());
  ASSERT_NE(ShowMenu(), nullptr);
  Choose('K');  // cut "ло"
  EXPECT_EQ(TextOf(h_.input), L"сам");
  EXPECT_EQ(TextOf(h_.output), L"sam");
  EXPECT_EQ(ReadClipboard(), Exactly(L"ло"));
  Press(VK_END);
  ASSERT_NE(ShowMenu(), nullptr);
  Choose('Q');  // paste
  EXPECT_EQ(TextOf(h_.input), L"самло");
  EXPECT_EQ(TextOf(h_.output), L"samlo");
  ASSERT_NE(ShowMenu(), nullptr);
  Choose('B');  // undo the paste
  EXPECT_EQ(TextOf(h_.input), L"сам");
  EXPECT_EQ(TextOf(h_.output), L"sam");
  ASSERT_NE(ShowMenu(), nullptr);
  Choose('H');  // select all
  ASSERT_NE(ShowMenu(), nullptr);
  Choose('O');  // delete
  EXPECT_EQ(TextOf(h_.input), L"");
  EXPECT_EQ(TextOf(h_.output), L"");
  EXPECT_EQ(ReadClipboard(), Exactly(L"ло"));  // deleting leaves the clipboard alone
}

// Both boxes' menus end with the switch of rules, checked while the official rules are on; picking
// it switches, converts at once, shows the rules in the title and keeps the choice for the next
// start.
TEST_F(Editing, ContextMenuOfEitherBoxSwitchesTheRules) {
  const auto rulesItem = [this](HWND menuWindow) {
    auto menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    const int last = ::GetMenuItemCount(menu) - 1;
    EXPECT_TRUE(::GetMenuState(menu, static_cast<UINT>(last - 1), MF_BYPOSITION) & MF_SEPARATOR);
    return ::GetMenuState(menu, static_cast<UINT>(last), MF_BYPOSITION);
  };
  const auto stored = [] {
    DWORD value = 0, size = sizeof value;
    return ::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kOfficialRulesValue, RRF_RT_REG_DWORD,
                          nullptr, &value, &size) == ERROR_SUCCESS
               ? static_cast<int>(value)
               : -1;
  };
  Type(L"Хат");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(TextOf(h_.output), L"Hat");
  EXPECT_EQ(TextOf(h_.form), L"tulvemana");
  EXPECT_EQ(stored(), -1);  // nothing is written before the user chooses

  // The input box's menu, by Shift+F10.
  HWND menu = ShowMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(rulesItem(menu) & MF_CHECKED);
  Choose('I');
  EXPECT_EQ(TextOf(h_.output), Official(zoriven::Direction::kCyrillicToLatin, L"Хат"));
  EXPECT_EQ(TextOf(h_.form), L"tulvemana \u2014 rasmiy imlo");
  EXPECT_TRUE(::GetMenuState(::GetSystemMenu(h_.form, FALSE), kOfficialRulesCommand, MF_BYCOMMAND) &
              MF_CHECKED);
  EXPECT_EQ(stored(), 1);
  EXPECT_EQ(Focus(), h_.input);

  // The output box's menu, by a right click into it.
  RECT box;
  ::GetWindowRect(h_.output, &box);
  Click({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, true);
  menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = OpenMenu()) != nullptr; }));
  EXPECT_TRUE(rulesItem(menu) & MF_CHECKED);
  Choose('I');
  EXPECT_EQ(TextOf(h_.output), L"Hat");
  EXPECT_EQ(TextOf(h_.form), L"tulvemana");
  EXPECT_EQ(stored(), 0);
  // The caption is the only thing that changed: every control keeps its place.
  EXPECT_TRUE(SameRect(ClientBounds(h_.label1), Scaled(72, 8, 49, 24)));
  EXPECT_TRUE(SameRect(ClientBounds(h_.input), Scaled(24, 40, 261, 361)));
}

// What the window starts with, by what the registry holds: only the value the window writes for
// the official rules turns them on; anything else, or nothing, is the classic rules, with no
// error and the value left as it was.
struct StoredRules {
  const char* name;
  bool keyExists;
  DWORD type;
  std::vector<BYTE> data;
  bool official;
};

void PrintTo(const StoredRules& c, std::ostream* os) { *os << c.name; }

class StartingRules : public MainWindow, public ::testing::WithParamInterface<StoredRules> {
 protected:
  StartingRules() {
    storeSettings_ = [] {
      const StoredRules& c = GetParam();
      if (!c.keyExists) return;
      HKEY key = nullptr;
      ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr),
                ERROR_SUCCESS);
      if (c.type != REG_NONE) {
        EXPECT_EQ(::RegSetValueExW(key, kOfficialRulesValue, 0, c.type, c.data.data(),
                                   static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
      }
      ::RegCloseKey(key);
    };
  }
};

TEST_P(StartingRules, FollowTheStoredChoice) {
  const StoredRules& c = GetParam();
  EXPECT_EQ((::GetMenuState(::GetSystemMenu(h_.form, FALSE), kOfficialRulesCommand, MF_BYCOMMAND) &
             MF_CHECKED) != 0,
            c.official);
  EXPECT_EQ(TextOf(h_.form), c.official ? L"tulvemana \u2014 rasmiy imlo" : L"tulvemana");
  Type(L"Хат");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output),
            c.official ? Official(zoriven::Direction::kCyrillicToLatin, L"Хат") : L"Hat");
  EXPECT_FALSE(Closed());
  // Reading the choice writes nothing.
  HKEY key = nullptr;
  const bool opened =
      ::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
  EXPECT_EQ(opened, c.keyExists);
  if (!opened) return;
  DWORD type = REG_NONE, size = 0;
  const bool hasValue =
      ::RegQueryValueExW(key, kOfficialRulesValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  EXPECT_EQ(hasValue, c.type != REG_NONE);
  if (hasValue) {
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    , StartingRules,
    ::testing::Values(StoredRules{"NoKey", false, REG_NONE, {}, false},
                      StoredRules{"KeyWithoutValue", true, REG_NONE, {}, false},
                      StoredRules{"Official", true, REG_DWORD, {1, 0, 0, 0}, true},
                      StoredRules{"Classic", true, REG_DWORD, {0, 0, 0, 0}, false},
                      StoredRules{"OtherNumber", true, REG_DWORD, {2, 0, 0, 0}, false},
                      StoredRules{"String", true, REG_SZ, {'1', 0, 0, 0}, false},
                      StoredRules{"Qword", true, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
                      StoredRules{"ShortBinary", true, REG_BINARY, {1}, false},
                      StoredRules{"EmptyDword", true, REG_DWORD, {}, false}),
    [](const ::testing::TestParamInfo<StoredRules>& row) { return std::string(row.param.name); });

TEST_F(MainWindow, ErrorInAHandlerShowsTheErrorBoxAndGoesOn) {
  toolkit::TNotifyEvent change;
  Invoke([&change] {
    change = Form1->RichEdit1.OnChange;
    Form1->RichEdit1.OnChange = [](toolkit::TObject*) { throw std::bad_alloc(); };
  });
  Type(L"a");
  HWND box = FindErrorBox(ui_.ThreadId(), L"zoriven");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ErrorBoxMessage(box), L"Out of memory.");
  EXPECT_EQ(::GetWindow(box, GW_OWNER), h_.form);
  EXPECT_TRUE(HasStopIcon(box));
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([box] { return !::IsWindow(box); }));

  Invoke([] {
    Form1->BitBtn1.OnClick = [](toolkit::TObject*) { throw std::runtime_error("Test failure"); };
  });
  Tab(-1);
  ASSERT_EQ(Focus(), h_.convert);
  Press(VK_RETURN);
  box = FindErrorBox(ui_.ThreadId(), L"zoriven");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ErrorBoxMessage(box), L"Test failure.");
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([box] { return !::IsWindow(box); }));

  // The loop went on: the window still converts what is typed.
  Invoke([&change] { Form1->RichEdit1.OnChange = change; });
  ASSERT_TRUE(BringToFront());
  Tab(1);
  ASSERT_EQ(Focus(), h_.input);
  Press(VK_END, {VK_CONTROL});
  Type(L"ш");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"ash");
}

TEST_F(MainWindow, TaskBarButtonCloseEndsTheProgram) {
  ::PostMessageW(h_.app, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(MainWindow, CloseBoxEndsTheProgram) {
  ::PostMessageW(h_.form, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(ExitCode(), 0);
}

class StartedMaximized : public MainWindow {
 protected:
  StartedMaximized() { showCmd_ = SW_SHOWMAXIMIZED; }
};

TEST_F(StartedMaximized, OpensMaximized) {
  EXPECT_TRUE(::IsZoomed(h_.form));
  EXPECT_EQ(Focus(), h_.input);
}

class StartedMinimized : public MainWindow {
 protected:
  StartedMinimized() { showCmd_ = SW_SHOWMINNOACTIVE; }
};

TEST_F(StartedMinimized, StartsMinimizedAndOpensOnRestore) {
  EXPECT_TRUE(::IsIconic(h_.app));
  EXPECT_FALSE(::IsWindowVisible(h_.form));
  ::SendMessageW(h_.app, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(WaitFor([this] { return ::IsWindowVisible(h_.form) && !::IsIconic(h_.app); }));
  ASSERT_TRUE(BringToFront());
  EXPECT_TRUE(WaitFor([this] { return Focus() == h_.input; }));
  Type(L"Ш");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), L"SH");
}

// ---- The keys, one row each: where the focus is, the key, what must happen.

enum class Place { Input, Output, Convert, Clear, Exit, Radio };
enum class Outcome {
  LineBreakInInput,
  LineBreakInOutput,
  Nothing,
  Converted,
  Cleared,
  Closed,
  TypedC
};

struct KeyCase {
  const char* name;
  Place place;
  WORD key;
  bool alt;
  Outcome outcome;
};

void PrintTo(const KeyCase& row, std::ostream* os) { *os << row.name; }

// Tab presses from the input box to each place.
int TabsTo(Place place) {
  switch (place) {
    case Place::Input:
      return 0;
    case Place::Output:
      return 1;
    case Place::Clear:
      return 2;
    case Place::Exit:
      return 3;
    case Place::Radio:
      return 4;
    case Place::Convert:
      return -1;
  }
  return 0;
}

class Keys : public MainWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, DoWhatTheyShould) {
  const KeyCase& c = GetParam();
  Type(L"salom");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(TextOf(h_.output), L"salom");
  const HWND places[] = {h_.input, h_.output, h_.convert, h_.clear, h_.exit, h_.cyrillicToLatin};
  const HWND start = places[static_cast<int>(c.place)];
  Tab(TabsTo(c.place));
  ASSERT_EQ(Focus(), start);
  const int changes = inputChanges_;

  if (c.alt)
    Press(c.key, {VK_MENU});
  else
    Press(c.key);
  if (c.outcome == Outcome::Closed) {
    EXPECT_EQ(ExitCode(), 0);
    return;
  }
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Closed());
  switch (c.outcome) {
    case Outcome::LineBreakInInput:
      EXPECT_EQ(TextOf(h_.input), L"salom\r\n");
      EXPECT_EQ(TextOf(h_.output), L"salom\r\n");
      EXPECT_EQ(Focus(), h_.input);
      EXPECT_EQ(convertClicks_ + clearClicks_, 0);
      break;
    case Outcome::LineBreakInOutput:
      EXPECT_EQ(TextOf(h_.input), L"salom");
      EXPECT_EQ(TextOf(h_.output).find(L"\r\n") != std::wstring::npos, true);
      EXPECT_EQ(TextOf(h_.output).size(), 7u);
      EXPECT_EQ(Focus(), h_.output);
      EXPECT_EQ(convertClicks_ + clearClicks_, 0);
      break;
    case Outcome::Nothing:
      EXPECT_EQ(TextOf(h_.input), L"salom");
      EXPECT_EQ(TextOf(h_.output), L"salom");
      EXPECT_EQ(Focus(), start);
      EXPECT_EQ(convertClicks_ + clearClicks_, 0);
      EXPECT_EQ(inputChanges_, changes);
      break;
    case Outcome::Converted:
      EXPECT_EQ(convertClicks_, 1);
      EXPECT_EQ(clearClicks_, 0);
      EXPECT_EQ(TextOf(h_.output), L"salom");
      EXPECT_EQ(Focus(), h_.input);
      break;
    case Outcome::Cleared:
      EXPECT_EQ(clearClicks_, 1);
      EXPECT_EQ(convertClicks_, 0);
      EXPECT_EQ(TextOf(h_.input), L"");
      EXPECT_EQ(TextOf(h_.output), L"");
      EXPECT_EQ(Focus(), h_.input);
      break;
    case Outcome::TypedC:
      EXPECT_EQ(TextOf(h_.input), L"salomc");
      EXPECT_EQ(TextOf(h_.output), L"salomc");
      break;
    case Outcome::Closed:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        KeyCase{"EnterInInputBreaksTheLine", Place::Input, VK_RETURN, false,
                Outcome::LineBreakInInput},
        KeyCase{"EnterInOutputBreaksTheLine", Place::Output, VK_RETURN, false,
                Outcome::LineBreakInOutput},
        KeyCase{"EscapeInInputDoesNothing", Place::Input, VK_ESCAPE, false, Outcome::Nothing},
        KeyCase{"EscapeInOutputDoesNothing", Place::Output, VK_ESCAPE, false, Outcome::Nothing},
        KeyCase{"EnterOnRadioConverts", Place::Radio, VK_RETURN, false, Outcome::Converted},
        KeyCase{"EscapeOnRadioClears", Place::Radio, VK_ESCAPE, false, Outcome::Cleared},
        KeyCase{"EnterOnConvertConverts", Place::Convert, VK_RETURN, false, Outcome::Converted},
        KeyCase{"EnterOnClearClears", Place::Clear, VK_RETURN, false, Outcome::Cleared},
        KeyCase{"EnterOnExitCloses", Place::Exit, VK_RETURN, false, Outcome::Closed},
        KeyCase{"EscapeOnConvertClears", Place::Convert, VK_ESCAPE, false, Outcome::Cleared},
        KeyCase{"EscapeOnExitClears", Place::Exit, VK_ESCAPE, false, Outcome::Cleared},
        KeyCase{"AltCInInputCloses", Place::Input, 'C', true, Outcome::Closed},
        KeyCase{"AltCInOutputCloses", Place::Output, 'C', true, Outcome::Closed},
        KeyCase{"AltCOnRadioCloses", Place::Radio, 'C', true, Outcome::Closed},
        KeyCase{"AltCOnClearCloses", Place::Clear, 'C', true, Outcome::Closed},
        KeyCase{"COnConvertCloses", Place::Convert, 'C', false, Outcome::Closed},
        KeyCase{"COnClearCloses", Place::Clear, 'C', false, Outcome::Closed},
        KeyCase{"COnRadioCloses", Place::Radio, 'C', false, Outcome::Closed},
        KeyCase{"CInInputTypes", Place::Input, 'C', false, Outcome::TypedC}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

}  // namespace
