// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history of a rich edit box, with a real box on a window thread of its own and real
// keys: which changes are one step, and that the oldest steps go first beyond the limits of steps
// and bytes while the newest stays, however large.
#include <gtest/gtest.h>
#include <richedit.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Controls.h"
#include "Errors.h"
#include "Forms.h"
#include "testing.h"

namespace toolkit {
namespace {

// Small limits, so that a few short texts reach them.
constexpr size_t kUndoSteps = 4;
constexpr size_t kUndoBytes = 8192;

FormArgs EditFormArgs() {
  FormArgs args;
  args.caption = L"undo test";
  args.bounds = {10, 10, 420, 320};
  return args;
}

class EditForm : public TForm {
 public:
  EditForm() : TForm(EditFormArgs()) {}
  ~EditForm() override { DestroyHandle(); }
  void Create() override {
    TForm::Create();
    RichEditArgs extra;
    extra.undoSteps = kUndoSteps;
    extra.undoBytes = kUndoBytes;
    extra.textLimit = 0x7FFFFFFE;
    ControlArgs args;
    args.bounds = {10, 10, 380, 260};
    Box.Create(Child(args), extra);
  }
  TRichEdit Box;
};
EditForm* editForm = nullptr;

// `length` characters of text in lines, each character told apart by `letter`.
std::wstring Lines(size_t length, wchar_t letter) {
  std::wstring text;
  while (text.size() < length) {
    text.append(40, letter);
    text += L"\r\n";
  }
  text.resize(length);
  if (text.back() == L'\r') text.back() = letter;
  return text;
}

class UndoHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WindowThread::Steps steps;
    steps.createForms = [] {
      Application.Title(L"undo test");
      Application.CreateForm(editForm);
    };
    ASSERT_TRUE(ui_.Start(steps, testing::kWaitMs));
    ui_.Invoke([this] {
      form_ = editForm->Handle();
      box_ = editForm->Box.Handle();
    });
    ::SetForegroundWindow(form_);
    ASSERT_TRUE(testing::WaitFor([this] { return ::GetForegroundWindow() == form_; }));
    ASSERT_TRUE(testing::WaitFor([this] { return testing::FocusIn(ui_.ThreadId()) == box_; }));
  }

  void TearDown() override {
    ui_.Invoke([] { editForm->Close(); });
    EXPECT_TRUE(ui_.Ended(testing::kWaitMs));
    ui_.Join();
  }

  void Press(WORD vk, std::vector<WORD> modifiers = {}) {
    std::vector<INPUT> inputs;
    for (WORD m : modifiers) inputs.push_back(testing::Key(m, false));
    inputs.push_back(testing::Key(vk, false));
    inputs.push_back(testing::Key(vk, true));
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
      inputs.push_back(testing::Key(*it, true));
    testing::Send(inputs);
  }
  void Undo() { Press('Z', {VK_CONTROL}); }
  void Redo() { Press('Y', {VK_CONTROL}); }
  void Type(std::wstring_view text) {
    for (wchar_t unit : text)
      testing::Send({testing::UnicodeKey(unit, false), testing::UnicodeKey(unit, true)});
  }
  // Puts `text` on the clipboard and pastes it with Ctrl+V.
  void Paste(const std::wstring& text) {
    ui_.Invoke([&] { testing::PutTextOnClipboard(form_, text); });
    Press('V', {VK_CONTROL});
  }
  // Ctrl+A, Delete.
  void DeleteAll() {
    Press('A', {VK_CONTROL});
    Press(VK_DELETE);
  }
  // Waits until the box holds `text` (every key before has then been handled).
  ::testing::AssertionResult Shows(const std::wstring& text) {
    std::wstring got;
    if (testing::WaitFor([&] { return (got = testing::TextOf(box_)) == text; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the box holds " << got.size() << " characters \"" << Utf8(got.substr(0, 60))
           << "\", not " << text.size() << " \"" << Utf8(text.substr(0, 60)) << "\"";
  }
  bool CanUndo() const { return ::SendMessageW(box_, EM_CANUNDO, 0, 0) != 0; }
  bool CanRedo() const { return ::SendMessageW(box_, EM_CANREDO, 0, 0) != 0; }

  testing::WindowThread ui_;
  HWND form_ = nullptr;
  HWND box_ = nullptr;
};

// Characters typed one after another, with Backspace over them, are one step; moving the caret
// ends it. Redo brings back in turn what Undo took back.
TEST_F(UndoHistory, TypingIsOneStepUntilTheCaretMoves) {
  EXPECT_FALSE(CanUndo());
  Type(L"abc");
  Press(VK_BACK);
  Type(L"d");
  ASSERT_TRUE(Shows(L"abd"));
  EXPECT_TRUE(CanUndo());
  Press(VK_HOME);
  Type(L"x");
  ASSERT_TRUE(Shows(L"xabd"));
  Undo();
  ASSERT_TRUE(Shows(L"abd"));
  Undo();
  ASSERT_TRUE(Shows(L""));
  EXPECT_FALSE(CanUndo());
  EXPECT_TRUE(CanRedo());
  Redo();
  ASSERT_TRUE(Shows(L"abd"));
  Redo();
  ASSERT_TRUE(Shows(L"xabd"));
  EXPECT_FALSE(CanRedo());
}

// Backspace and Delete held down take characters out as one step.
TEST_F(UndoHistory, DeletingKeyByKeyIsOneStep) {
  Paste(L"0123456789");
  ASSERT_TRUE(Shows(L"0123456789"));
  for (int i = 0; i < 5; ++i) Press(VK_LEFT);
  for (int i = 0; i < 3; ++i) Press(VK_BACK);
  ASSERT_TRUE(Shows(L"0156789"));
  Press(VK_RIGHT);
  for (int i = 0; i < 2; ++i) Press(VK_DELETE);
  ASSERT_TRUE(Shows(L"01589"));
  Undo();
  ASSERT_TRUE(Shows(L"0156789"));
  Undo();
  ASSERT_TRUE(Shows(L"0123456789"));
  Undo();
  ASSERT_TRUE(Shows(L""));
}

// A long selection goes as one step, by Delete, Backspace or a character typed over it (the box
// deletes a long span in pieces), and comes back whole.
TEST_F(UndoHistory, ALongSelectionGoesAsOneStepAndComesBackWhole) {
  const std::wstring text = Lines(30000, L'd');
  for (WORD key : {WORD{VK_DELETE}, WORD{VK_BACK}, WORD{0}}) {
    Paste(text);
    ASSERT_TRUE(Shows(text));
    Press('A', {VK_CONTROL});
    if (key)
      Press(key);
    else
      Type(L"z");
    ASSERT_TRUE(Shows(key ? L"" : L"z"));
    Undo();
    ASSERT_TRUE(Shows(text));
    Press('A', {VK_CONTROL});
    Press(VK_DELETE);
    ASSERT_TRUE(Shows(L""));
  }
}

// A new change after Undo drops what could have been redone; EM_EMPTYUNDOBUFFER forgets all.
TEST_F(UndoHistory, ANewChangeEndsRedoAndEmptyingForgetsAll) {
  Paste(L"abc");
  ASSERT_TRUE(Shows(L"abc"));
  Undo();
  ASSERT_TRUE(Shows(L""));
  Type(L"q");
  ASSERT_TRUE(Shows(L"q"));
  EXPECT_FALSE(CanRedo());
  Redo();
  Type(L"r");
  ASSERT_TRUE(Shows(L"qr"));

  ::SendMessageW(box_, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(CanUndo());
  Undo();
  Type(L"s");
  ASSERT_TRUE(Shows(L"qrs"));
}

// Beyond the limit of steps the oldest go first: five pastes, four of them undoable.
TEST_F(UndoHistory, OldestStepsGoFirstBeyondTheStepLimit) {
  const std::wstring pieces[] = {L"1", L"2", L"3", L"4", L"5"};
  std::wstring text;
  for (const std::wstring& piece : pieces) {
    Paste(piece);
    ASSERT_TRUE(Shows(text += piece));
  }
  for (size_t i = 0; i < kUndoSteps + 1; ++i) Undo();
  Type(L"x");
  EXPECT_TRUE(Shows(L"1x"));
}

// Beyond the limit of bytes the oldest steps go first; the newest stays however large, and
// brings its text back exactly.
TEST_F(UndoHistory, OldestStepsGoFirstBeyondTheByteLimitButTheNewestStays) {
  // Each deletion holds 2,500 characters (5,000 bytes); two are more than the limit.
  const std::wstring first = Lines(2500, L'a'), second = Lines(2500, L'b');
  Paste(first);
  ASSERT_TRUE(Shows(first));
  DeleteAll();
  ASSERT_TRUE(Shows(L""));
  Paste(second);
  ASSERT_TRUE(Shows(second));
  DeleteAll();
  ASSERT_TRUE(Shows(L""));
  Undo();
  ASSERT_TRUE(Shows(second));
  Undo();
  ASSERT_TRUE(Shows(L""));
  EXPECT_FALSE(CanUndo());  // the first text's deletion is gone
  Undo();
  Type(L"x");
  ASSERT_TRUE(Shows(L"x"));

  // One deletion larger than the limit.
  const std::wstring large = Lines(12000, L'c');
  Paste(large);
  ASSERT_TRUE(Shows(L"x" + large));
  DeleteAll();
  ASSERT_TRUE(Shows(L""));
  Undo();
  ASSERT_TRUE(Shows(L"x" + large));
  Type(L"y");
  EXPECT_TRUE(Shows(L"x" + large + L"y"));
}

}  // namespace
}  // namespace toolkit
