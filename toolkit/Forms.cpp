// SPDX-License-Identifier: GPL-3.0-or-later
#include "Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <new>

#include "Errors.h"

namespace toolkit {

// Every TForm window is made of this class, registered once by TApplication::Start with
// TForm::StaticWndProc as its procedure.
TApplication Application;

namespace {

constexpr wchar_t kFormClass[] = L"toolkit.TForm";
constexpr wchar_t kApplicationClass[] = L"toolkit.TApplication";
// Posted to the application window to hand the activation on to the main form.
constexpr UINT kActivateMainForm = WM_APP + 1;

// A function-local static, so the list exists before any unit's static initializer registers into
// it.
std::vector<void (*)()>& Finalizations() {
  static std::vector<void (*)()> list;
  return list;
}

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// The program's icon (resource MAINICON), for the task-bar button and the form's title bar.
HICON MainIcon() { return ::LoadIconW(Instance(), L"MAINICON"); }

// True for no window, the application's own window or a window of another process; a switch
// between two of this program's forms gives false, so OnActivate does not fire when the user moves
// between the program's own forms.
bool IsOtherProgram(HWND hwnd) {
  if (!hwnd || hwnd == Application.Handle()) return true;
  DWORD process = 0;
  ::GetWindowThreadProcessId(hwnd, &process);
  return process != ::GetCurrentProcessId();
}

}  // namespace

// Returns true in every case, so a call can initialize a static variable in a unit.
bool RegisterUnitFinalization(void (*finalize)()) {
  Finalizations().push_back(finalize);
  return true;
}

// ---- TSystemMenuItem

bool TSystemMenuItem::Create(TForm& form, UINT id, const wchar_t* caption) {
  // System command ids from 0xF000 up belong to the system, and WM_SYSCOMMAND handling masks off
  // the low four bits, so an id with any of them set could never match: 0x101 is refused, 0x100 is
  // taken.
  if (id == 0 || id >= 0xF000 || (id & 0xF) != 0) {
    throw std::invalid_argument("system menu item id out of range");
  }
  HMENU menu = ::GetSystemMenu(form.Handle(), FALSE);
  if (!menu) return false;
  if (form.systemMenuItems_.empty() && !::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) {
    return false;
  }
  if (!::AppendMenuW(menu, MF_STRING | MF_UNCHECKED, id, caption)) return false;
  // Stored only after the menu item exists, so a failed Create leaves the item out of
  // systemMenuItems_.
  form_ = form.Handle();
  id_ = id;
  form.systemMenuItems_.push_back(this);
  return true;
}

bool TSystemMenuItem::Checked() const {
  const UINT state = ::GetMenuState(::GetSystemMenu(form_, FALSE), id_, MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void TSystemMenuItem::SetChecked(bool checked) {
  ::CheckMenuItem(::GetSystemMenu(form_, FALSE), id_,
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void TSystemMenuItem::Click() {
  if (OnClick) OnClick(this);
}

// ---- TForm

void TForm::Create() {
  const Bounds& b = args_.bounds;
  WindowArgs window;
  // WS_EX_CONTROLPARENT lets Tab reach into group boxes. No WS_CLIPCHILDREN: the group box is
  // drawn over the form's background and would stay black with it.
  window.exStyle = WS_EX_CONTROLPARENT;
  window.className = kFormClass;
  window.text = args_.caption;
  window.style = WS_OVERLAPPEDWINDOW;
  window.x = Scale(b.left);
  window.y = Scale(b.top);
  window.width = Scale(b.width);
  window.height = Scale(b.height);
  // The application window becomes the form's owner, so the form has no task-bar button of its
  // own.
  window.parent = Application.Handle();
  window.param = this;
  CreateWindowOrThrow(window);  // sets hwnd_ on WM_NCCREATE
}

TForm::~TForm() { DestroyHandle(); }

void TForm::DestroyHandle() {
  if (hwnd_) ::DestroyWindow(hwnd_);
}

LRESULT CALLBACK TForm::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages before WM_NCCREATE find no bound form and go to DefWindowProcW; from WM_NCCREATE on,
  // each goes to the form's WndProc through Guarded.
  if (msg == WM_NCCREATE) {
    auto* created = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    created->hwnd_ = hwnd;
    BindObject(hwnd, created);
  }
  TForm* self = ObjectOf<TForm>(hwnd);
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  const LRESULT result = Guarded([&] { return self->WndProc(msg, wp, lp); });
  // Unbinding after the form has handled WM_NCDESTROY keeps later messages from reaching a form
  // whose window is gone, and the cleared hwnd_ makes a later DestroyHandle do nothing.
  if (msg == WM_NCDESTROY) {
    BindObject(hwnd, nullptr);
    self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (TControl::Reflect(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_COMMAND:
      // IDOK/IDCANCEL from the dialog manager when no control came with them.
      if (lp == 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        // Only a TBitBtn bound to the child with that id is clicked; the message counts as handled
        // even when there is none.
        if (auto* button = ButtonFor(::GetDlgItem(hwnd_, LOWORD(wp)))) button->Click();
        return 0;
      }
      break;
    case DM_GETDEFID:
      return HandleGetDefId();
    case WM_ACTIVATE:
      return HandleActivate(wp, lp);
    case WM_SETFOCUS:
      // Focus given to the form itself passes on to the child that last had it, while that is
      // still a child and the form is not minimized.
      if (lastFocus_ && ::IsChild(hwnd_, lastFocus_) && !IsIconic()) ::SetFocus(lastFocus_);
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      ClientRect(rc);
      ::FillRect(reinterpret_cast<HDC>(wp), &rc, ::GetSysColorBrush(args_.color));
      return 1;
    }
    case WM_SIZE:
      if (wp != SIZE_MINIMIZED) UpdateScrollBars();
      return 0;
    case WM_HSCROLL:
      HandleScroll(SB_HORZ, LOWORD(wp));
      return 0;
    case WM_VSCROLL:
      HandleScroll(SB_VERT, LOWORD(wp));
      return 0;
    case WM_MOUSEWHEEL:
      HandleMouseWheel(GET_WHEEL_DELTA_WPARAM(wp));
      return 0;
    case WM_CLOSE:
      HandleClose();
      return 0;
    case WM_SYSCOMMAND:
      // Custom items are matched before the system acts; the low four bits of wParam belong to the
      // system and are masked off.
      if (TSystemMenuItem* item = SystemMenuItemFor(static_cast<UINT>(wp & 0xFFF0))) {
        item->Click();
        return 0;
      }
      // The main form is hidden and the application window minimized in its place, so the task-bar
      // button shows the state.
      if (this == Application.MainForm() && (wp & 0xFFF0) == SC_MINIMIZE) {
        Application.Minimize();
        return 0;
      }
      break;
    case WM_DESTROY:
      if (this == Application.MainForm()) Application.Terminate();
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

TSystemMenuItem* TForm::SystemMenuItemFor(UINT id) const {
  for (TSystemMenuItem* item : systemMenuItems_) {
    if (item->Id() == id) return item;
  }
  return nullptr;
}

// On deactivation it records the focused child; on activation it may fire OnActivate, then gives
// the focus to the recorded child or, failing that, to the first tab stop or the form itself.
LRESULT TForm::HandleActivate(WPARAM wp, LPARAM lp) {
  if (LOWORD(wp) == WA_INACTIVE) {
    // Remember where the focus was, to give it back when the user returns.
    HWND focus = ::GetFocus();
    if (focus && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
    return 0;
  }
  if (HIWORD(wp)) return 0;  // activated while minimized: no focus to give
  // The form's activation event: the focus comes in from no window or another program's.
  if (IsOtherProgram(reinterpret_cast<HWND>(lp)) && OnActivate) OnActivate(this);
  if (lastFocus_ && ::IsWindow(lastFocus_) && ::IsChild(hwnd_, lastFocus_) &&
      ::IsWindowVisible(lastFocus_) && ::IsWindowEnabled(lastFocus_)) {
    ::SetFocus(lastFocus_);
  } else {
    HWND focus = ::GetFocus();
    if (!focus || !::IsChild(hwnd_, focus)) {
      HWND first = ::GetNextDlgTabItem(hwnd_, nullptr, FALSE);
      ::SetFocus(first ? first : hwnd_);
    }
  }
  return 0;
}

TBitBtn* TForm::ButtonFor(HWND hwnd) const {
  if (!hwnd || !::IsChild(hwnd_, hwnd)) return nullptr;
  return ObjectOf<TBitBtn>(hwnd);
}

TBitBtn* TForm::DefaultButton() const {
  TBitBtn* found = nullptr;
  ForEachChild<TBitBtn>(hwnd_, [&found](TBitBtn& button) {
    if (!found && button.IsDefault()) found = &button;
  });
  return found;
}

LRESULT TForm::HandleGetDefId() {
  // Enter clicks the focused button; elsewhere the default button.
  TBitBtn* button = ButtonFor(::GetFocus());
  if (!button) button = DefaultButton();
  // MAKELRESULT(id, DC_HASDEFID) names the button whose id Enter sends; 0 tells the dialog manager
  // the form has none.
  return button ? MAKELRESULT(button->Id(), DC_HASDEFID) : 0;
}

// Afterwards at most one button shows the default border: the focused button, else the form's
// default one; with neither, none does.
void TForm::SyncDefaultButton() {
  if (!hwnd_) return;
  TBitBtn* target = ButtonFor(::GetFocus());
  if (!target) target = DefaultButton();
  ForEachChild<TBitBtn>(hwnd_,
                        [target](TBitBtn& button) { button.ShowDefault(&button == target); });
}

void TForm::HandleClose() {
  // Other forms are only hidden and keep their window and object for a later Show.
  if (this == Application.MainForm())
    Application.Terminate();
  else
    Show(SW_HIDE);
}

SIZE TForm::ContentSize() const {
  SIZE size{0, 0};
  ForEachChildWindow(hwnd_, [this, &size](HWND w) {
    RECT rc;
    ::GetWindowRect(w, &rc);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
    // Adding the scroll offset gives unscrolled content coordinates: a right edge at 300 in the
    // client while scrolled 100 gives 400.
    size.cx = std::max<LONG>(size.cx, rc.right + scroll_.x);
    size.cy = std::max<LONG>(size.cy, rc.bottom + scroll_.y);
  });
  return size;
}

void TForm::UpdateScrollBars() {
  // SetScrollInfo can show or hide a bar, which resizes the client area and sends WM_SIZE back
  // here; the flag makes that nested call return at once.
  if (inScrollUpdate_) return;
  inScrollUpdate_ = true;
  const SIZE content = ContentSize();
  // Showing or hiding one bar changes the room for the other: settle in a few rounds.
  RECT rc{};
  for (int round = 0; round < 3; ++round) {
    ClientRect(rc);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    // The range is 0 to content - 1 with a page of the client size: content 1000 in a 400-pixel
    // client gives nMax 999 and a last position of 600.
    si.nMax = content.cx - 1;
    si.nPage = static_cast<UINT>(rc.right);
    ::SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    si.nMax = content.cy - 1;
    si.nPage = static_cast<UINT>(rc.bottom);
    ::SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    RECT after;
    ClientRect(after);
    // At most three rounds; the loop stops as soon as a round leaves the client size as it was.
    if (after.right == rc.right && after.bottom == rc.bottom) break;
  }
  ClientRect(rc);
  // Clamped to what the new client size allows: offset 600 with content 1000 in a client now 500
  // wide gives 500.
  const int x = std::clamp<int>(scroll_.x, 0, std::max<int>(0, content.cx - rc.right));
  const int y = std::clamp<int>(scroll_.y, 0, std::max<int>(0, content.cy - rc.bottom));
  ScrollTo(x, y);
  inScrollUpdate_ = false;
}

void TForm::ScrollTo(int x, int y) {
  // Children move by old minus new, so scrolling from 0 to 50 moves them 50 left or up; the bar
  // positions are set even when the offset is unchanged, so the bars always match scroll_.
  if (x != scroll_.x || y != scroll_.y) {
    ::ScrollWindowEx(hwnd_, scroll_.x - x, scroll_.y - y, nullptr, nullptr, nullptr, nullptr,
                     SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    scroll_ = {x, y};
  }
  ::SetScrollPos(hwnd_, SB_HORZ, x, TRUE);
  ::SetScrollPos(hwnd_, SB_VERT, y, TRUE);
}

void TForm::ScrollIntoView(HWND control) {
  // Nothing happens for a minimized form or a window that is not a descendant of it.
  if (!hwnd_ || IsIconic() || !::IsChild(hwnd_, control)) return;
  RECT rc;
  ::GetWindowRect(control, &rc);
  ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  RECT client;
  ClientRect(client);
  const SIZE content = ContentSize();
  // The scroll position along one axis that shows [low, high) (in the client area as scrolled
  // now), its start when it is longer than the client area, moving as little as possible.
  auto along = [](int scroll, LONG low, LONG high, LONG size, LONG contentSize) {
    // With a client of 400: [350, 450) shifts 50; [-20, 30) shifts -20; [100, 600), longer than
    // the client, would shift 200 and hide its start, so it shifts 100 and its left edge meets the
    // client's.
    LONG shift = high > size ? high - size : 0;
    if (low - shift < 0) shift = low;  // the start wins
    return std::clamp<int>(scroll + shift, 0, std::max<int>(0, contentSize - size));
  };
  const int x = along(scroll_.x, rc.left, rc.right, client.right, content.cx);
  const int y = along(scroll_.y, rc.top, rc.bottom, client.bottom, content.cy);
  if (x != scroll_.x || y != scroll_.y) ScrollTo(x, y);
}

void TForm::HandleScroll(int bar, WORD request) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  if (!::GetScrollInfo(hwnd_, bar, &si)) return;
  const int line = Scale(16);
  int pos = si.nPos;
  switch (request) {
    case SB_LINEUP:
      pos -= line;
      break;
    case SB_LINEDOWN:
      pos += line;
      break;
    case SB_PAGEUP:
      pos -= static_cast<int>(si.nPage);
      break;
    case SB_PAGEDOWN:
      pos += static_cast<int>(si.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      pos = si.nTrackPos;
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      pos = si.nMax;
      break;
    default:
      return;
  }
  // The last position that still fills the page is nMax - nPage + 1, e.g. 999 - 400 + 1 = 600;
  // this also pulls SB_BOTTOM's nMax back.
  pos = std::clamp(pos, 0, std::max(0, si.nMax - static_cast<int>(si.nPage) + 1));
  if (bar == SB_HORZ)
    ScrollTo(pos, scroll_.y);
  else
    ScrollTo(scroll_.x, pos);
}

void TForm::HandleMouseWheel(short delta) {
  // Each WHEEL_DELTA of turn is three lines, and a negative delta scrolls down: -120 gives 3
  // line-downs, 240 gives 6 line-ups.
  const int lines = -delta / WHEEL_DELTA * 3;
  for (int i = 0; i < std::abs(lines); ++i)
    HandleScroll(SB_VERT, lines > 0 ? SB_LINEDOWN : SB_LINEUP);
}

// ---- TApplication

void TApplication::Initialize() {
  failed_ = false;
  try {
    Start();
  } catch (...) {
    failed_ = true;
    HandleException();
  }
}

void TApplication::Start() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  ::LoadLibraryW(L"riched20.dll");

  // Once per process; a failure is tried again by the next Initialize.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = StaticFormProc();
    wc.hInstance = Instance();
    wc.hIcon = MainIcon();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFormClass;
    if (!::RegisterClassExW(&wc)) ThrowLastError("Cannot register the form's window class");
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kApplicationClass;
    if (!::RegisterClassExW(&wc)) ThrowLastError("Cannot register the application's window class");
    return true;
  }();
  (void)registered;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  // The show state the launcher asked for, or SW_SHOWNORMAL when none was given.
  ShowCmd = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;

  // Run destroys this window, so a later Initialize makes it again.
  if (!window_) {
    // Owns the task-bar button: visible, but of no size, in the middle of the screen.
    WindowArgs window;
    window.className = kApplicationClass;
    window.text = title_.c_str();
    window.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    window.x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    window.y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    window_.Attach(CreateWindowOrThrow(window));
  }
}

WNDPROC TApplication::StaticFormProc() { return TForm::StaticWndProc; }

void TApplication::Title(const std::wstring& title) {
  title_ = title;
  if (window_) window_.SetText(title_.c_str());
}

void TApplication::AddForm(std::unique_ptr<TForm> form, std::function<void()> clear) {
  forms_.push_back({std::move(form), std::move(clear)});
}

int TApplication::Run() {
  // After a failed Initialize there is no loop and the exit code is 1, but the teardown below
  // still runs.
  TForm* main = failed_ ? nullptr : MainForm();
  int code = failed_ ? 1 : 0;
  if (main) {
    running_ = true;
    // Started minimized without activation: only the application window is shown, and the main
    // form stays hidden until Restore.
    if (ShowCmd == SW_SHOWMINNOACTIVE) {
      window_.Show(SW_SHOWMINNOACTIVE);
      minimized_ = true;
    } else {
      window_.Show(SW_SHOWNOACTIVATE);
      main->Show(ShowCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
    MSG msg{};
    while (running_) {
      // 0 means WM_QUIT, whose wParam is the code given to PostQuitMessage; -1 is an error and
      // ends the loop with the code unchanged.
      const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {
        code = static_cast<int>(msg.wParam);
        break;
      }
      if (got == -1) break;
      ProcessMessage(msg);
    }
    running_ = false;
  }
  // The windows go first, then the form objects, then the units' finalizations.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) it->form->DestroyHandle();
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
    // Each form's clear callback runs just before its object is freed, newest form first.
    it->clear();
    it->form.reset();
  }
  forms_.clear();
  window_.Destroy();
  minimized_ = false;
  failed_ = false;
  const auto& finalizations = Finalizations();
  for (auto it = finalizations.rbegin(); it != finalizations.rend(); ++it) (*it)();
  return code;
}

void TApplication::ProcessMessage(MSG& msg) {
  try {
    // The form is found from the root window, so keys sent to any control reach the dialog manager
    // of the form holding it.
    TForm* form = msg.hwnd ? ObjectOf<TForm>(::GetAncestor(msg.hwnd, GA_ROOT)) : nullptr;
    if (!form || !::IsDialogMessageW(form->Handle(), &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // The dialog manager takes the default border from every button when the focus leaves the
    // buttons and does not give it back to the default button: put it where it belongs.
    if (form) form->SyncDefaultButton();
  } catch (...) {
    // An exception from a handler is shown in a box and the loop goes on with the next message.
    HandleException();
  }
}

void TApplication::Terminate() {
  // Outside Run nothing is posted, so no WM_QUIT is left behind to end a later loop.
  if (running_) ::PostQuitMessage(0);
}

void TApplication::Minimize() {
  TForm* main = MainForm();
  if (main) main->Show(SW_HIDE);
  // Tells WindowProc that the next restore of the application window must show the main form too.
  minimized_ = true;
  window_.Show(SW_MINIMIZE);
}

void TApplication::Restore() {
  // Cleared first, so the WM_SIZE sent by SW_RESTORE does not call Restore again.
  minimized_ = false;
  if (window_.IsIconic()) window_.Show(SW_RESTORE);
  TForm* main = MainForm();
  if (!main) return;
  main->Show(main->IsIconic() ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(main->Handle());
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Guarded([&]() -> LRESULT {
    TForm* main = Application.MainForm();
    switch (msg) {
      case WM_CLOSE:
        // The task-bar button's Close: close the main form.
        if (main) main->Close();
        return 0;
      case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
          case SC_CLOSE:
            if (main) main->Close();
            return 0;
          case SC_MINIMIZE:
            Application.Minimize();
            return 0;
          case SC_RESTORE:
            Application.Restore();
            return 0;
          default:
            break;
        }
        break;
      case WM_SIZE:
        // Any restore of the minimized application window that reaches WM_SIZE also brings back
        // the main form.
        if (wp == SIZE_RESTORED && Application.minimized_) Application.Restore();
        return 0;
      case WM_ACTIVATE:
        // The window of no size has nothing to offer: hand the activation to the main form.
        if (LOWORD(wp) != WA_INACTIVE && main && main->IsVisible())
          ::PostMessageW(hwnd, kActivateMainForm, 0, 0);
        return 0;
      case kActivateMainForm:
        if (main && main->IsVisible() && main->IsEnabled()) ::SetActiveWindow(main->Handle());
        return 0;
      default:
        break;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  });
}

// Must be called inside a catch block: the bare throw rethrows the exception being handled so it
// can be sorted by type.
void TApplication::HandleException() noexcept {
  try {
    std::wstring message;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      message = L"Out of memory";
    } catch (const std::exception& e) {
      message = WidenMessage(e.what());
    } catch (...) {
      message = L"Unknown error";
    }
    // If building the text or showing the box throws, the outer catch shows a fixed message with
    // no owner.
    const std::wstring text = ErrorBoxText(std::move(message));
    TForm* main = MainForm();
    HWND owner = main && main->IsVisible() ? main->Handle() : window_.Handle();
    ::MessageBoxW(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
  } catch (...) {
    ::MessageBoxW(nullptr, L"Out of memory.", title_.c_str(), MB_OK | MB_ICONSTOP);
  }
}

}  // namespace toolkit
