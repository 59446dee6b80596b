// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include <commctrl.h>

#include <new>

#include "Errors.h"
#include "Form.h"

namespace toolkit {

TApplication Application;

namespace {

constexpr wchar_t kApplicationClass[] = L"toolkit.TApplication";
// Posted to the application window to hand the activation on to the main form.
constexpr UINT kActivateMainForm = WM_APP + 1;

std::vector<void (*)()>& Finalizations() {
  static std::vector<void (*)()> list;
  return list;
}

}  // namespace

bool RegisterUnitFinalization(void (*finalize)()) {
  Finalizations().push_back(finalize);
  return true;
}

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
    TForm::RegisterWindowClass();
    // Its icon is the task-bar button's.
    RegisterTopLevelClass(kApplicationClass, WindowProc, "the application's window class");
    return true;
  }();
  (void)registered;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  ShowCmd = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;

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

void TApplication::Title(const std::wstring& title) {
  title_ = title;
  if (window_) window_.SetText(title_.c_str());
}

void TApplication::AddForm(std::unique_ptr<TForm> form, std::function<void()> clear) {
  forms_.push_back({std::move(form), std::move(clear)});
}

int TApplication::Run() {
  TForm* main = failed_ ? nullptr : MainForm();
  int code = failed_ ? 1 : 0;
  if (main) {
    running_ = true;
    if (ShowCmd == SW_SHOWMINNOACTIVE) {
      window_.Show(SW_SHOWMINNOACTIVE);
      minimized_ = true;
    } else {
      window_.Show(SW_SHOWNOACTIVATE);
      main->Show(ShowCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
    MSG msg{};
    while (running_) {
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
    TForm* form = msg.hwnd ? ObjectOf<TForm>(::GetAncestor(msg.hwnd, GA_ROOT)) : nullptr;
    if (!form || !::IsDialogMessageW(form->Handle(), &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // The default border follows the focus. The form looks at its buttons only when the focus
    // has moved or something else moved the border since it last did.
    if (form) form->SyncDefaultButton();
  } catch (...) {
    HandleException();
  }
}

void TApplication::Terminate() {
  if (running_) ::PostQuitMessage(0);
}

void TApplication::Minimize() {
  TForm* main = MainForm();
  if (main) main->Show(SW_HIDE);
  minimized_ = true;
  window_.Show(SW_MINIMIZE);
}

void TApplication::Restore() {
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
    const std::wstring text = ErrorBoxText(std::move(message));
    TForm* main = MainForm();
    HWND owner = main && main->IsVisible() ? main->Handle() : window_.Handle();
    ::MessageBoxW(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
  } catch (...) {
    ::MessageBoxW(nullptr, L"Out of memory.", title_.c_str(), MB_OK | MB_ICONSTOP);
  }
}

}  // namespace toolkit
