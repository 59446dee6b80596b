// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the controls of a form: each a child window made from a small struct of arguments,
// with its events as callback members. The parent reflects WM_COMMAND, WM_DRAWITEM and the
// WM_CTLCOLOR* messages to the control object, so a control handles its own notifications.
//
// A control is constructed first and made by its Create(), which throws Error when the window
// cannot be made; every control's window is made by TControl::CreateControl.
//
// Controls and the form know each other only through the two small interfaces below: the form
// as its controls see it (IControlHost) and a push button as the form sees it (IPushButton).
#pragma once

#include <windows.h>

#include "Layout.h"
#include "Object.h"
#include "Window.h"

namespace toolkit {

// What every control is made from. Bounds are in the parent's client area, in 96-DPI pixels.
struct ControlArgs {
  HWND parent = nullptr;
  const wchar_t* text = L"";
  Bounds bounds;
  FontDesc font;
  bool tabStop = true;
  int id = 0;  // 0: the next free one
};

// The window a control sits on, as the control sees it: the object of the control's root window.
class IControlHost {
 public:
  // The background, a system colour index.
  virtual int Color() const = 0;
  // Brings `control` into view, when the host scrolls its client area.
  virtual void ScrollIntoView(HWND control) = 0;
  // A push button's default border was changed by something other than the host (the dialog
  // manager does it while it moves the focus), or a button was made: the host puts the border
  // where it belongs again once the message at hand is done.
  virtual void DefaultBorderChanged() = 0;

 protected:
  ~IControlHost() = default;
};

// The host of the control window `control` (the object of its root window), or null.
IControlHost* HostOf(HWND control);

// A push button as the form sees it. Enter clicks the focused push button, or else the default
// one, and that button shows the default-button border.
class IPushButton {
 public:
  // Whether it is the form's default button.
  virtual bool IsDefault() const = 0;
  // Shows or hides the default-button border.
  virtual void ShowDefault(bool on) = 0;
  virtual void Click() = 0;

 protected:
  ~IPushButton() = default;
};

class TControl : public TObject, public CWindow {
 public:
  TControl() = default;
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // Hands a parent's message to the control it concerns. True when a control took it.
  static bool Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

  // Reflected notifications; each returns true when it handled the message.
  virtual bool HandleCommand(WORD /*code*/) { return false; }
  virtual bool HandleDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  virtual HBRUSH HandleCtlColor(HDC /*dc*/) { return nullptr; }

 protected:
  // Makes the window, binds it to this object and gives it its font. Throws Error.
  void CreateControl(const ControlArgs& args, const wchar_t* className, DWORD style,
                     DWORD exStyle = 0);
  // Called once the window exists, before anything else (its font first) is sent to it.
  virtual void Prepare() {}
  // Messages to the control's own window before its class sees them; true when handled.
  virtual bool HandleMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT& /*result*/) {
    return false;
  }
  LRESULT CallDefault(UINT msg, WPARAM wp, LPARAM lp) const;
  // The background brush of the form the control sits on.
  static HBRUSH FormBrush(HWND control);
  // Text in the control's font colour on `brush`'s colour; returns `brush` for WM_CTLCOLOR*.
  HBRUSH ColorsOn(HDC dc, HBRUSH brush) const;

  Font font_;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                       DWORD_PTR data);
};

// Whether windows are drawn with visual styles.
bool VisualStylesOn();

}  // namespace toolkit
