// SPDX-License-Identifier: GPL-3.0-or-later
// Forms and the application object: the program's hidden window that owns the task-bar button,
// the message loop, and the error box for exceptions caught at window-procedure boundaries.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Control.h"
#include "Layout.h"
#include "Object.h"
#include "Window.h"

namespace toolkit {

struct FormArgs {
  const wchar_t* caption = L"";
  Bounds bounds;              // outer position and size, 96-DPI pixels
  int color = COLOR_BTNFACE;  // background, a system colour index
};

class TForm;

// A checkable item of a form's system menu (Alt+Space, or the icon at the left of the title
// bar), after a separator below the system's own items. Picking it raises OnClick; the handler
// sets the check. The item lasts as long as the form's window.
class TSystemMenuItem : public TObject {
 public:
  // `id` must be below 0xF000 with its low four bits zero: the system keeps the rest for its
  // own commands and uses the low bits of WM_SYSCOMMAND.
  bool Create(TForm& form, UINT id, const wchar_t* caption);
  UINT Id() const { return id_; }
  bool Checked() const;
  void SetChecked(bool checked);
  void Click();

  TNotifyEvent OnClick;

 private:
  HWND form_ = nullptr;
  UINT id_ = 0;
};

// A top-level window holding controls. It is not a dialog, but the message loop runs keys through
// IsDialogMessage on it, so it answers DM_GETDEFID and keeps the default-button border right.
// Controls keep their place and size when the form is resized; when the form is smaller than
// the area they cover it scrolls its client area.
//
// Constructing a form makes no window; Create() makes it (and, in a derived form, its controls),
// so the derived form's WndProc sees the window's creation messages too.
class TForm : public TObject, public CWindow {
 public:
  explicit TForm(const FormArgs& args) : args_(args) {}
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Makes the window. A derived form calls it first, then makes its controls. Throws Error.
  virtual void Create();
  void Close() const { Send(WM_CLOSE); }
  int Color() const { return args_.color; }
  // Gives the default-button border to the focused button, or to the default button when the
  // focus is elsewhere. The message loop calls it after each message.
  void SyncDefaultButton();
  // Arguments for a control on this form.
  ControlArgs Child(ControlArgs args) const {
    args.parent = hwnd_;
    return args;
  }
  // Destroys the window (before the controls of a derived form go away).
  void DestroyHandle();
  // Scrolls the client area, when the form is smaller than its controls, so that the control
  // (or, when it does not fit, its top left corner) is in view. Every control calls it when it
  // gets the focus, so Tab never leaves the focus on a control the user cannot see.
  void ScrollIntoView(HWND control);

  TNotifyEvent OnActivate;

 protected:
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  friend class TApplication;
  friend class TSystemMenuItem;
  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleActivate(WPARAM wp, LPARAM lp);
  LRESULT HandleGetDefId();
  void HandleScroll(int bar, WORD request);
  void HandleMouseWheel(short delta);
  void HandleClose();
  void UpdateScrollBars();
  void ScrollTo(int x, int y);
  SIZE ContentSize() const;
  TBitBtn* ButtonFor(HWND hwnd) const;
  TBitBtn* DefaultButton() const;
  TSystemMenuItem* SystemMenuItemFor(UINT id) const;

  FormArgs args_;
  HWND lastFocus_ = nullptr;
  POINT scroll_{0, 0};
  bool inScrollUpdate_ = false;
  std::vector<TSystemMenuItem*> systemMenuItems_;
};

class TApplication {
 public:
  // Registers the window classes, loads the rich edit library and makes the application window.
  // A failure shows the error box, and Run then ends at once with exit code 1.
  void Initialize();
  // The task-bar button's text and the error box's caption.
  void Title(const std::wstring& title);
  const std::wstring& Title() const { return title_; }
  // Constructs a form, makes its window (TForm::Create) and stores it in `ref`; the first one made
  // is the main form. The application destroys its forms when Run ends. A form that cannot be
  // made shows the error box, stays null, and Run then ends at once with exit code 1.
  template <class F>
  void CreateForm(F*& ref) {
    if (failed_) return;
    try {
      auto form = std::make_unique<F>();
      form->Create();
      F* made = form.get();
      AddForm(std::move(form), [&ref] { ref = nullptr; });
      ref = made;
    } catch (...) {
      failed_ = true;
      HandleException();
    }
  }
  // Shows the main form and runs the message loop until the main form closes; then destroys the
  // forms and runs the registered unit finalizations. Returns the exit code.
  int Run();
  // Ends the message loop.
  void Terminate();
  void Minimize();
  void Restore();
  // Shows the error box for the exception being handled; the loop goes on.
  void HandleException() noexcept;

  HWND Handle() const { return window_.Handle(); }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form.get(); }
  // How Run shows the main form (SW_*); Initialize takes it from the start-up information.
  int ShowCmd = SW_SHOWNORMAL;

 private:
  struct OwnedForm {
    std::unique_ptr<TForm> form;
    std::function<void()> clear;
  };
  void Start();  // Initialize's work; throws
  void AddForm(std::unique_ptr<TForm> form, std::function<void()> clear);
  void ProcessMessage(MSG& msg);
  static WNDPROC StaticFormProc();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  CWindow window_;
  std::wstring title_;
  std::vector<OwnedForm> forms_;
  bool running_ = false;
  bool minimized_ = false;
  bool failed_ = false;  // Initialize or CreateForm failed: nothing to run
};

extern TApplication Application;

// Runs `finalize` when Application.Run ends, after the forms are destroyed; later registrations
// run first. Returns true, for use in a namespace-scope initializer.
bool RegisterUnitFinalization(void (*finalize)());

// Runs `body` and turns any exception into the error box: no exception may cross a Win32
// callback.
template <class Body>
LRESULT Guarded(Body&& body, LRESULT failed = 0) noexcept {
  try {
    return body();
  } catch (...) {
    Application.HandleException();
    return failed;
  }
}

}  // namespace toolkit
