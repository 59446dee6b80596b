// SPDX-License-Identifier: GPL-3.0-or-later
// Unit1: the main window. Latin text typed on the left comes out in Cyrillic on the right, or
// the other way round, as the radio buttons choose; by the classic rules, or by the official
// spelling rules when the window's system menu (or a box's context menu) says so. The choice of
// rules is the user's one setting: kept in the registry, shown in the title.
//
// A keystroke's way to the output box: the input box RichEdit1 raises EN_CHANGE; the form hands
// it back to the box (TControl::Reflect), whose OnChange is BitBtn1Click, the conversion request:
// it reads the input's UTF-16 text, hands it to the engine's converter once, and puts the
// converter's output into RichEdit2.
#pragma once

#include "Controls.h"
#include "Forms.h"

class TForm1 : public toolkit::TForm {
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

  // Click of BitBtn1 and change of RichEdit1: the conversion request. Converts the input box's
  // whole text in the checked direction by the rules the menu checks into the output box, and
  // puts the focus into the input box.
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

 private:
  // Puts the rules in force: the menu's check mark and the window's title.
  void ShowRules(bool official);
};

extern TForm1* Form1;
