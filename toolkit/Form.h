// SPDX-License-Identifier: GPL-3.0-or-later
// The form: a top-level window holding controls. It knows its controls only through the
// interfaces of Control.h.
#pragma once

#include <windows.h>

#include <vector>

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

class TSystemMenuItem;

// A top-level window holding controls. It is not a dialog, but the message loop runs keys through
// IsDialogMessage on it, so it answers DM_GETDEFID and keeps the default-button border right.
// Controls keep their place and size when the form is resized; when the form is smaller than
// the area they cover it scrolls its client area.
//
// Constructing a form makes no window; Create() makes it (and, in a derived form, its controls),
// so the derived form's WndProc sees the window's creation messages too.
class TForm : public TObject, public CWindow, public IControlHost {
 public:
  explicit TForm(const FormArgs& args) : args_(args) {}
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Makes the window. A derived form calls it first, then makes its controls. Throws Error.
  virtual void Create();
  void Close() const { Send(WM_CLOSE); }
  int Color() const override { return args_.color; }
  // Gives the default-button border to the focused push button, or to the default button when
  // the focus is elsewhere. The message loop calls it after each message of the form; it looks
  // at the buttons only when the focus has moved, or a button's border was changed by someone
  // else (DefaultBorderChanged), since the last time.
  void SyncDefaultButton();
  void DefaultBorderChanged() override { borderStale_ = true; }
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
  void ScrollIntoView(HWND control) override;

  TNotifyEvent OnActivate;

 protected:
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  friend class TApplication;
  friend class TSystemMenuItem;
  // Registers the forms' window class; TApplication::Initialize calls it once. Throws Error.
  static void RegisterWindowClass();
  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleActivate(WPARAM wp, LPARAM lp);
  LRESULT HandleGetDefId();
  void HandleScroll(int bar, WORD request);
  void HandleMouseWheel(short delta);
  void HandleClose();
  void UpdateScrollBars();
  void ScrollTo(int x, int y);
  SIZE ContentSize() const;
  IPushButton* ButtonFor(HWND hwnd) const;
  // The window of the push button Enter clicks: the focused one, or else the default one.
  HWND DefaultButtonWindow() const;
  TSystemMenuItem* SystemMenuItemFor(UINT id) const;

  FormArgs args_;
  HWND lastFocus_ = nullptr;
  // The focus SyncDefaultButton last saw, and whether the borders need a look regardless.
  HWND borderFocus_ = nullptr;
  bool borderStale_ = true;
  POINT scroll_{0, 0};
  bool inScrollUpdate_ = false;
  std::vector<TSystemMenuItem*> systemMenuItems_;
};

}  // namespace toolkit
