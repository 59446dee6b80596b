// SPDX-License-Identifier: GPL-3.0-or-later
// Unit1: the main window. Latin text typed on the left comes out in Cyrillic on the right, or
// the other way round, as the radio buttons choose; by the classic rules, or by the official
// spelling rules when the window's system menu (or a box's context menu) says so. The choice of
// rules is the user's one setting: kept in the registry, shown in the title.
//
// A keystroke's way to the output box: the input box RichEdit1 raises EN_CHANGE; the form hands
// it back to the box (TControl::Reflect), whose OnChange is BitBtn1Click; that runs the
// conversion request (conversion_request.h), which reads the input through ReadInputText and
// writes the result through WriteOutputText into RichEdit2. With the official rules checked,
// BitBtn1Click converts the input's UTF-16 text itself (ConvertByOfficialRules).
#pragma once

#include <string>
#include <string_view>

#include "Controls.h"
#include "Forms.h"
#include "conversion_request.h"
#include "text/unicode_edge.h"

class TForm1 : public toolkit::TForm, public zoriven::ConversionWindow {
 public:
  TForm1();
  ~TForm1() override;
  // Makes the window and its controls, in tab order.
  void Create() override;

  toolkit::TBitBtn BitBtn1;      // converts
  toolkit::TRichEdit RichEdit1;  // input
  toolkit::TRichEdit RichEdit2;  // output
  toolkit::TBitBtn BitBtn2;      // clears
  toolkit::TBitBtn BitBtn3;      // exits
  toolkit::TLabel Label1;        // hint: w - ы
  toolkit::TLabel Label2;        // hint: c - ц
  toolkit::TXPManifest XPManifest1;
  toolkit::TRadioButton RadioButton1;  // Latin to Cyrillic
  toolkit::TRadioButton RadioButton2;  // Cyrillic to Latin
  toolkit::TGroupBox GroupBox1;
  toolkit::TSystemMenuItem OfficialRules1;  // system menu: the official spelling rules (1995)

  // Click of BitBtn1 and change of RichEdit1: the conversion request.
  void BitBtn1Click(toolkit::TObject* Sender);
  // Empties both boxes and puts the focus back into the input.
  void BitBtn2Click(toolkit::TObject* Sender);
  void BitBtn3Click(toolkit::TObject* Sender);
  void FormActivate(toolkit::TObject* Sender);
  // Switches between the classic and the official rules, remembers the choice for the next start
  // and converts at once.
  void OfficialRules1Click(toolkit::TObject* Sender);
  // Shows the hints "w - ы" and "c - ц", which tell how the classic rules write those letters,
  // only while the classic rules are in force. Called wherever the choice of rules changes.
  void UpdateRuleHints();

  // zoriven::ConversionWindow
  void ReadInputText(zoriven::Cp1251Text& text) override;
  bool LatinToCyrillicChosen() override;
  bool CyrillicToLatinChosen() override;
  void WriteOutputText(const zoriven::Cp1251Text& text) override;
  void FocusInput() override;

 private:
  // Puts the rules in force: the menu's check mark and the window's title.
  void ShowRules(bool official);

  // Kept between requests so typing does not reallocate them at every keystroke.
  std::wstring input_;
  std::wstring output_;
  static constexpr wchar_t kByteOrderMark = L'\uFEFF';
  bool inputBom_ = false;   // whether the input read last starts with a byte order mark
  zoriven::EdgeText edge_;  // the input read last: its stand-ins' originals (its text moves on)

  // Reads the input box; the text after a byte order mark, which inputBom_ then records.
  std::wstring_view ReadInputAfterMark();
  // The conversion request by the official rules, on the input's UTF-16 text.
  void ConvertByOfficialRules();
  std::wstring officialPart_;  // one direction's output
};

extern TForm1* Form1;
