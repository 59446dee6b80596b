// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's creation contract, with real windows on a window thread of their own: a form is
// constructed first and made by Create(), so a derived form sees its own creation messages; a
// window that cannot be made is an error in the error box, and the program ends with a failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Controls.h"
#include "Errors.h"
#include "Forms.h"
#include "testing.h"

namespace toolkit {
namespace {

constexpr wchar_t kTitle[] = L"toolkit test";

FormArgs ProbeArgs() {
  FormArgs args;
  args.caption = L"probe";
  args.bounds = {10, 10, 300, 200};
  return args;
}

// A form that records the creation messages its own WndProc sees.
class ProbeForm : public TForm {
 public:
  ProbeForm() : TForm(ProbeArgs()) {}
  std::vector<UINT> seen;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_NCCREATE || msg == WM_CREATE) seen.push_back(msg);
    return TForm::WndProc(msg, wp, lp);
  }
};
ProbeForm* probe = nullptr;

// A control of a window class nobody registered: its window cannot be made.
class UnregisteredControl : public TControl {
 public:
  void Create(const ControlArgs& args) { CreateControl(args, L"toolkit.NoSuchClass", 0); }
};

// A form whose second control cannot be made.
class BrokenForm : public TForm {
 public:
  BrokenForm() : TForm(ProbeArgs()) {}
  void Create() override {
    TForm::Create();
    Label.Create(Child({}));
    Broken.Create(Child({}));
  }
  TLabel Label;
  UnregisteredControl Broken;
};
BrokenForm* broken = nullptr;

// The window thread's start: the application titled, and `ref` made as its main form.
template <class F>
testing::WindowThread::Steps Making(F*& ref) {
  testing::WindowThread::Steps steps;
  steps.createForms = [&ref] {
    Application.Title(kTitle);
    Application.CreateForm(ref);
  };
  return steps;
}

TEST(FormCreation, DerivedFormSeesItsCreationMessages) {
  testing::WindowThread ui;
  const auto steps = Making(probe);
  ASSERT_TRUE(ui.Start(steps, testing::kWaitMs));
  std::vector<UINT> seen;
  ui.Invoke([&seen] { seen = probe->seen; });
  EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  ui.Invoke([] { probe->Close(); });
  ASSERT_TRUE(ui.Ended(testing::kWaitMs));
  EXPECT_EQ(ui.ExitCode(), 0);
  EXPECT_EQ(probe, nullptr);
}

TEST(FormCreation, AControlThatCannotBeMadeShowsTheErrorBoxAndTheProgramFails) {
  testing::WindowThread ui;
  const auto steps = Making(broken);
  // The loop never runs: the error box comes up while the form is made.
  EXPECT_FALSE(ui.Start(steps, 0));
  HWND box = testing::FindErrorBox(0, kTitle);
  ASSERT_NE(box, nullptr);
  const std::wstring message = testing::ErrorBoxMessage(box);
  // What failed, then the system's reason in words (which code it is varies between systems).
  const std::wstring prefix = L"Cannot create the window toolkit.NoSuchClass: ";
  EXPECT_EQ(message.compare(0, prefix.size(), prefix), 0) << Utf8(message);
  EXPECT_GT(message.size(), prefix.size() + 8);
  EXPECT_EQ(message.find(L"error ", prefix.size()), std::wstring::npos);
  EXPECT_EQ(message.back(), L'.');
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(ui.Ended(testing::kWaitMs));
  EXPECT_EQ(ui.ExitCode(), 1);
  EXPECT_EQ(broken, nullptr);
}

}  // namespace
}  // namespace toolkit
