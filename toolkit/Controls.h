// The controls of a form: each a child window made from a small struct of arguments, with its
// events as callback members. The parent reflects WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and the
// WM_CTLCOLOR* messages to the control object, so a control handles its own notifications.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "Layout.h"
#include "Window.h"

namespace toolkit {

// Base of every object the layer hands to event handlers as their sender.
class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Binds a window to the object that handles it (null unbinds), and finds it again.
void BindObject(HWND hwnd, TObject* object);
TObject* ObjectFromHandle(HWND hwnd);

// What every control is made from. Bounds are in the parent's client area, in 96-DPI pixels.
struct ControlArgs {
  HWND parent = nullptr;
  const wchar_t* text = L"";
  Bounds bounds;
  FontDesc font;
  bool tabStop = true;
  int id = 0;  // 0: the next free one
};

class TControl : public TObject, public CWindow {
 public:
  TControl() = default;
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // The control object of a window the layer made, or null.
  static TControl* FromHandle(HWND hwnd);

  // Hands a parent's message to the control it concerns. True when a control took it.
  static bool Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

  const FontDesc& FontOf() const { return font_.Desc(); }

  // Reflected notifications; each returns true when it handled the message.
  virtual bool OnCommand(WORD /*code*/) { return false; }
  virtual bool OnNotify(NMHDR& /*hdr*/, LRESULT& /*result*/) { return false; }
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  virtual HBRUSH OnCtlColor(HDC /*dc*/) { return nullptr; }

 protected:
  // Makes the window, binds it to this object and gives it its font.
  bool CreateControl(const ControlArgs& args, const wchar_t* className, DWORD style,
                     DWORD exStyle = 0);
  // Called once the window exists, before anything else (its font first) is sent to it.
  virtual void Prepare() {}
  // Messages to the control's own window before its class sees them; true when handled.
  virtual bool OnMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT& /*result*/) {
    return false;
  }
  LRESULT CallDefault(UINT msg, WPARAM wp, LPARAM lp) const;
  // The background brush of the form the control sits on.
  static HBRUSH FormBrush(HWND control);

  Font font_;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                       DWORD_PTR self);
};

// A line of static text in the form's colour.
class TLabel : public TControl {
 public:
  bool Create(const ControlArgs& args);
  HBRUSH OnCtlColor(HDC dc) override;
};

enum class TBitBtnKind { Custom, OK, Cancel, Close };

// A push button with a glyph beside its caption, drawn by the layer. Kind OK makes it the form's
// default button (Enter) and gives it the id IDOK, kind Cancel the Escape button (IDCANCEL);
// kind Close closes the form instead of raising OnClick.
class TBitBtn : public TControl {
 public:
  bool Create(const ControlArgs& args, TBitBtnKind kind);
  TBitBtnKind Kind() const { return kind_; }
  bool IsDefault() const { return kind_ == TBitBtnKind::OK; }
  bool IsCancel() const { return kind_ == TBitBtnKind::Cancel; }
  // Whether the button shows the default-button border now.
  bool ShowsDefault() const { return showsDefault_; }
  void ShowDefault(bool on);
  void Click();

  TNotifyEvent OnClick;

  bool OnCommand(WORD code) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override;

 protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void DrawGlyph(HDC dc, const RECT& box) const;
  TBitBtnKind kind_ = TBitBtnKind::Custom;
  bool showsDefault_ = false;
};

// One choice of a group; checking it unchecks the others of its parent.
class TRadioButton : public TControl {
 public:
  // `firstInGroup` starts a new group (WS_GROUP).
  bool Create(const ControlArgs& args, bool firstInGroup);
  bool Checked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
  void SetChecked(bool checked);

  TNotifyEvent OnClick;

  bool OnCommand(WORD code) override;
  HBRUSH OnCtlColor(HDC dc) override;

 protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void SyncTabStops() const;
  // Arrow keys: the focus and the check go to the next (or previous) radio button of the group.
  void MoveInGroup(bool forward);
};

// A framed container for other controls (its children); white inside unless visual styles are
// on, then in the form's colour. Tab and arrow keys go into it (WS_EX_CONTROLPARENT).
class TGroupBox : public TControl {
 public:
  bool Create(const ControlArgs& args);
  // Arguments for a child: `args` with the group box as parent.
  ControlArgs Child(ControlArgs args) const {
    args.parent = hwnd_;
    return args;
  }
  HBRUSH Background() const;

 protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

struct RichEditArgs {
  int background = COLOR_WINDOW;  // a system colour index
  bool changeEvents = false;      // raise OnChange (EN_CHANGE)
  DWORD textLimit = 0;            // 0: the control's default limit for typing
};

// A multi-line Unicode rich edit box holding plain text in one font and colour. Word wrap on,
// scroll bars when needed, Enter breaks the line, Tab leaves the box, Escape does nothing.
// The box does its own clipboard work, as plain Unicode text only (the control's own would
// bring in formatting and leave bytes after the text), and has a context menu (right click,
// Shift+F10, the menu key) with Undo, Cut, Copy, Paste, Delete and Select all.
class TRichEdit : public TControl {
 public:
  bool Create(const ControlArgs& args, const RichEditArgs& extra);

  // The whole text, line breaks as CR LF. `into` keeps its capacity.
  void GetText(std::wstring& into) const;
  std::wstring Text() const {
    std::wstring text;
    GetText(text);
    return text;
  }
  // Replaces the whole text in one go (one change event). A text equal to the box's changes
  // nothing and raises no change event.
  void SetText(std::wstring_view text);
  // Leaves the box holding `text` like SetText, but replaces only the span that differs, with
  // undo off, keeping the scroll position and the selection: a long text being retyped at its
  // end does not jump back to its top.
  void ReplaceText(std::wstring_view text);

  // Empties the box as one step that Ctrl+Z (Undo) takes back. An empty box stays as it is.
  void Clear();

  // The editing commands of the keyboard and the context menu.
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  bool CanUndo() const { return !ReadOnly() && Send(EM_CANUNDO) != 0; }
  bool HasSelection() const;
  // The selected text, line breaks as CR LF.
  std::wstring SelectedText() const;
  // Copy puts exactly the selected text on the clipboard; Cut also removes it (undoably), and
  // does nothing in a read-only box; Paste replaces the selection with the clipboard's plain
  // text, whatever its length, as one step Undo takes back. Nothing happens without a selection
  // (copy, cut, delete) or without text on the clipboard (paste).
  void CopySelection();
  void CutSelection();
  void Paste();
  void DeleteSelection();
  void SelectAll();
  void Undo();
  // Opens the context menu at `at` (screen coordinates) and carries out what is chosen.
  void ShowContextMenu(POINT at);

  TNotifyEvent OnChange;

  bool OnCommand(WORD code) override;

 protected:
  void Prepare() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  // Clipboard keys, the context menu and the clipboard messages; true when handled.
  bool OnEditMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // Where the menu opens when asked for by the keyboard: at the caret, inside the box.
  POINT MenuPointAtCaret() const;
  // Replaces the selection with `text` (CR LF or any other line breaks) as one undoable step.
  void ReplaceSelection(std::wstring_view text);
  // The length of the text as the box counts it (a line break is one character).
  LONG BoxLength() const;
  // The text the box holds, from the copy of the last text the layer put in when the user has
  // not changed it since, otherwise read from the box.
  const std::wstring& Current();
  void Remember();
  void EnsureLimit(size_t length);
  // Has the box draw again what may have changed from `position` on.
  void InvalidateFrom(LONG position) const;

  std::wstring shown_;  // the box's text as the layer last put it in (CR LF form)
  bool shownValid_ = false;
  std::wstring normalized_;  // scratch: the new text in CR LF form
  std::wstring piece_;       // scratch: the replacement span
};

// Asks for the version 6 common controls through the program's manifest; nothing at run time.
class TXPManifest : public TObject {};

// Whether windows are drawn with visual styles.
bool VisualStylesOn();

}  // namespace toolkit
