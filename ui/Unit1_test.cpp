// Drives the real main window with real keyboard input. The window and its message loop run on a
// thread of their own, as the program runs them; the test thread sends keys with SendInput and
// reads the controls back. Runs under Wine in a virtual desktop.
#include "Unit1.h"

#include <commctrl.h>
#include <gtest/gtest.h>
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

#include "official.h"
#include "testing.h"

using toolkit::Application;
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
  // Waits for the program's end; its exit code.
  int ExitCode() {
    EXPECT_TRUE(ui_.Ended(kWaitMs)) << "the program did not end";
    return ui_.ExitCode();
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

  int showCmd_ = SW_SHOWNORMAL;  // how the program was asked to show its window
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
  auto bordered = [this] {
    std::vector<bool> shows;
    Invoke([&shows] {
      shows = {Form1->BitBtn1.ShowsDefault(), Form1->BitBtn2.ShowsDefault(),
               Form1->BitBtn3.ShowsDefault()};
    });
    return shows;
  };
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
std::wstring Official(zoriven::RuleSet direction, const std::wstring& text) {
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

  // The window's open menu, or null.
  HWND OpenMenu() const {
    HWND menu = ::FindWindowW(L"#32768", nullptr);
    return menu && ::IsWindowVisible(menu) &&
                   ::GetWindowThreadProcessId(menu, nullptr) == ui_.ThreadId()
               ? menu
               : nullptr;
  }
  bool MenuOpens() {
    return WaitFor([this] { return OpenMenu() != nullptr; });
  }
  // Waits for the menu to close and for the command it posted to be handled.
  bool MenuCloses() {
    return WaitFor([this] { return OpenMenu() == nullptr; }) && Settle();
  }

  void Click(POINT at) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT click[3]{};
    for (INPUT& in : click) {
      in.type = INPUT_MOUSE;
      in.mi.dx = at.x * 65535 / (width - 1);
      in.mi.dy = at.y * 65535 / (height - 1);
      in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    click[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    click[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    Send({click[0], click[1], click[2]});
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
  ASSERT_NE(Official(zoriven::CyrillicToLatin, cyrillic), classic);
  Type(cyrillic);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(TextOf(h_.output), classic);
  const int changes = inputChanges_;

  PressItem();
  EXPECT_TRUE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(Official(zoriven::CyrillicToLatin, cyrillic)));
  EXPECT_EQ(Focus(), h_.input);
  EXPECT_EQ(TextOf(h_.input), cyrillic);
  EXPECT_EQ(inputChanges_, changes);
  // Typing goes on by the official rules.
  Type(L" қ");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), Official(zoriven::CyrillicToLatin, cyrillic + L" қ"));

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
  ASSERT_NE(Official(zoriven::LatinToCyrillic, latin), L"Xат йўл");
  PressItem();
  EXPECT_TRUE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(Official(zoriven::LatinToCyrillic, latin)));
  PressItem();
  EXPECT_FALSE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(L"Xат йўл"));
}

// A click on the title bar's icon, then on the item; the open menu shows the check.
TEST_F(RulesSwitch, MouseSwitchesAndTheMenuShowsTheCheck) {
  const std::wstring cyrillic = L"Хат";
  Type(cyrillic);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(TextOf(h_.output), L"Hat");

  EXPECT_FALSE(ClickItem());
  EXPECT_TRUE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(Official(zoriven::CyrillicToLatin, cyrillic)));
  EXPECT_EQ(Focus(), h_.input);
  // The choice holds for new text too.
  Press('A', {VK_CONTROL});
  Type(L"ХАТ");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(h_.output), Official(zoriven::CyrillicToLatin, L"ХАТ"));
  ASSERT_NE(TextOf(h_.output), L"HAT");

  // A byte order mark at the start stays in front of the output, once, as with the classic rules.
  Invoke([] { Form1->RichEdit1.SetText(L"\uFEFFХАТ"); });
  EXPECT_TRUE(OutputBecomes(L"\uFEFF" + Official(zoriven::CyrillicToLatin, L"ХАТ")));

  EXPECT_TRUE(ClickItem());
  EXPECT_FALSE(OfficialChecked());
  EXPECT_TRUE(OutputBecomes(L"\uFEFFHAT"));
  EXPECT_FALSE(Closed());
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
  // Compared here rather than by EXPECT_EQ, whose report of two long strings is too big.
  const auto wrong = std::mismatch(output.begin(), output.end(), expected.begin(), expected.end());
  EXPECT_TRUE(wrong.first == output.end() && wrong.second == expected.end())
      << "first difference at " << (wrong.first - output.begin());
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
