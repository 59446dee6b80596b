// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the program's hidden window that owns the task-bar button, the forms,
// the message loop, the unit finalizations, and the error box for exceptions caught at
// window-procedure boundaries. This header declares the form class only; a program's units
// include Forms.h, which brings the application and the form together.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Window.h"

namespace toolkit {

class TForm;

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
