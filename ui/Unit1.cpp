// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include <optional>
#include <string>
#include <string_view>

#include "Registry.h"
#include "zoriven/engine/converter.h"

TForm1* Form1 = nullptr;

namespace {

using toolkit::Bounds;
using toolkit::ControlArgs;
using toolkit::FontDesc;
using toolkit::TBitBtnKind;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

const FontDesc kHintFont{L"MS Sans Serif", -19, true, kBlue, RUSSIAN_CHARSET};
const FontDesc kInputFont{L"Comic Sans MS", -13, true, kRed, RUSSIAN_CHARSET};
const FontDesc kOutputFont{L"Times New Roman", -15, false, kBlack, RUSSIAN_CHARSET};
const FontDesc kButtonFont{L"Comic Sans MS", -16, false, kBlue, RUSSIAN_CHARSET};
const FontDesc kExitFont{L"Comic Sans MS", -16, false, kRed, RUSSIAN_CHARSET};
const FontDesc kGroupFont{L"MS Sans Serif", -13, false, kRed, RUSSIAN_CHARSET};
const FontDesc kRadioFont{L"MS Sans Serif", -13, true, kBlack, RUSSIAN_CHARSET};

// The system menu item's command: below 0xF000, low four bits zero.
constexpr UINT kOfficialRulesCommand = 0x0100;
constexpr wchar_t kOfficialRulesCaption[] = L"Rasmiy &imlo (1995)";

constexpr wchar_t kCaption[] = L"tulvemana";
constexpr wchar_t kOfficialCaption[] = L"tulvemana \u2014 rasmiy imlo";

// The user's choice of rules, the one thing the program keeps: HKEY_CURRENT_USER\Software\zoriven,
// DWORD OfficialRules, 1 for the official rules. Anything else, or nothing, means the classic
// rules, as a fresh installation starts.
constexpr wchar_t kSettingsKey[] = L"Software\\zoriven";
constexpr wchar_t kOfficialRulesValue[] = L"OfficialRules";

ControlArgs Args(const wchar_t* text, const Bounds& bounds, const FontDesc& font) {
  ControlArgs args;
  args.text = text;
  args.bounds = bounds;
  args.font = font;
  return args;
}

toolkit::FormArgs Form1Args() {
  toolkit::FormArgs args;
  args.caption = kCaption;
  args.bounds = {213, 89, 621, 523};
  args.color = COLOR_MENU;
  return args;
}

// The unit's conversion strings: the input box's text as the last request read it, and the
// converter that holds its conversion. Both keep their memory from one request to the next, so
// typing in a long text does not reallocate them at every keystroke.
struct ConversionText {
  std::wstring SourceText;
  std::optional<zoriven::Converter> converter;  // made for the options of the last request

  // The converter for `options`, made anew only when they change.
  zoriven::Converter& For(const zoriven::ConverterOptions& options) {
    if (converter) {
      const zoriven::ConverterOptions& last = converter->Options();
      if (last.direction == options.direction && last.rules == options.rules &&
          last.apostrophe == options.apostrophe && last.encoding == options.encoding) {
        return *converter;
      }
    }
    converter.emplace(options);
    return *converter;
  }
};
ConversionText Conversion;

// Unit finalization: the conversion strings are freed once the window is gone.
void FinalizeUnit1() {
  std::wstring().swap(Conversion.SourceText);
  Conversion.converter.reset();
}
[[maybe_unused]] const bool kFinalizationRegistered =
    toolkit::RegisterUnitFinalization(&FinalizeUnit1);

}  // namespace

TForm1::TForm1() : TForm(Form1Args()) {
  BitBtn1.OnClick = [this](toolkit::TObject* sender) { BitBtn1Click(sender); };
  RichEdit1.OnChange = [this](toolkit::TObject* sender) { BitBtn1Click(sender); };
  BitBtn2.OnClick = [this](toolkit::TObject* sender) { BitBtn2Click(sender); };
  BitBtn3.OnClick = [this](toolkit::TObject* sender) { BitBtn3Click(sender); };
  OnActivate = [this](toolkit::TObject* sender) { FormActivate(sender); };
  OfficialRules1.OnClick = [this](toolkit::TObject* sender) { OfficialRules1Click(sender); };
  // The boxes' context menus in Uzbek, ending with the same switch of rules, where a mouse user
  // looks for it.
  toolkit::EditMenuCaptions uzbek;
  uzbek.undo = L"&Bekor qilish";
  uzbek.cut = L"&Kesib olish";
  uzbek.copy = L"&Nusxa olish";
  uzbek.paste = L"&Qo'yish";
  uzbek.del = L"&O'chirish";
  uzbek.selectAll = L"&Hammasini belgilash";
  for (toolkit::TRichEdit* box : {&RichEdit1, &RichEdit2}) {
    box->MenuCaptions = uzbek;
    box->OwnerMenuItem.caption = kOfficialRulesCaption;
    box->OwnerMenuItem.checked = [this] { return OfficialRules1.Checked(); };
    box->OwnerMenuItem.onClick = [this](toolkit::TObject* sender) { OfficialRules1Click(sender); };
  }
}

void TForm1::Create() {
  TForm::Create();
  // Made in tab order: the order of the windows is the order Tab visits them in.
  BitBtn1.Create(Child(Args(L"Bajarish", {185, 431, 101, 33}, kButtonFont)), TBitBtnKind::OK);

  toolkit::RichEditArgs input;
  input.background = COLOR_INFOBK;
  input.changeEvents = true;
  // Any paste comes in whole: the box's default limit for typing (32,767 characters) would cut
  // a longer text without a word.
  input.textLimit = 0x7FFFFFFE;
  RichEdit1.Create(Child(Args(L"", {24, 40, 261, 361}, kInputFont)), input);

  toolkit::RichEditArgs output;
  output.background = COLOR_INFOBK;
  // The output is up to twice as long as the input; the box's default limit would cut it.
  output.textLimit = 0x7FFFFFFE;
  RichEdit2.Create(Child(Args(L"", {328, 40, 261, 361}, kOutputFont)), output);

  BitBtn2.Create(Child(Args(L"Tozalash", {328, 432, 101, 33}, kButtonFont)), TBitBtnKind::Cancel);
  BitBtn3.Create(Child(Args(L"&Chiqish", {488, 432, 101, 33}, kExitFont)), TBitBtnKind::Close);

  GroupBox1.Create(Child(Args(L"", {24, 410, 151, 63}, kGroupFont)));
  toolkit::RadioButtonArgs firstOfGroup;
  firstOfGroup.startsGroup = true;
  RadioButton1.Create(GroupBox1.Child(Args(L"Lotin -----> Kiril", {12, 38, 129, 17}, kRadioFont)),
                      firstOfGroup);
  RadioButton2.Create(
      GroupBox1.Child(Args(L"Kiril  ------> Lotin", {12, 15, 133, 17}, kRadioFont)));
  RadioButton2.SetChecked(true);

  Label1.Create(Child(Args(L"w - ы", {72, 8, 49, 24}, kHintFont)));
  Label2.Create(Child(Args(L"c - ц", {184, 8, 43, 24}, kHintFont)));

  OfficialRules1.Create(*this, kOfficialRulesCommand, kOfficialRulesCaption);
  // The rules the user chose last; the classic rules when there is no such choice or it cannot
  // be read.
  ShowRules(toolkit::ReadUserDword(kSettingsKey, kOfficialRulesValue) == DWORD{1});
}

// The window goes before the controls that handle its children's messages.
TForm1::~TForm1() { DestroyHandle(); }

void TForm1::BitBtn1Click(toolkit::TObject* /*Sender*/) {
  zoriven::ConverterOptions options;
  options.direction = RadioButton1.Checked() ? zoriven::Direction::kLatinToCyrillic
                                             : zoriven::Direction::kCyrillicToLatin;
  options.rules = OfficialRules1.Checked() ? zoriven::Rules::kOfficial : zoriven::Rules::kClassic;
  options.encoding = zoriven::Encoding::kUtf16;
  zoriven::Converter& converter = Conversion.For(options);
  std::wstring& SourceText = Conversion.SourceText;
  RichEdit1.GetText(SourceText);
  // UTF-16 text by rules that read it never fails: every character has its outcome.
  converter.Convert(SourceText.data(), SourceText.size());
  const std::wstring_view ResultText(converter.Output16(), converter.Output16Size());
  RichEdit2.ReplaceText(ResultText);
  RichEdit1.SetFocus();
}

void TForm1::OfficialRules1Click(toolkit::TObject* Sender) {
  const bool official = !OfficialRules1.Checked();
  ShowRules(official);
  // Should the registry refuse, the choice still holds until the program ends; a setting that
  // could not be kept is no reason to interrupt the user.
  toolkit::WriteUserDword(kSettingsKey, kOfficialRulesValue, official ? 1 : 0);
  BitBtn1Click(Sender);
}

void TForm1::ShowRules(bool official) {
  OfficialRules1.SetChecked(official);
  SetText(official ? kOfficialCaption : kCaption);
  UpdateRuleHints();
}

void TForm1::UpdateRuleHints() {
  // The official rules keep "w" and write "ц" otherwise: the hints would mislead. Hidden, they
  // leave every other control where it is.
  const int show = OfficialRules1.Checked() ? SW_HIDE : SW_SHOW;
  Label1.Show(show);
  Label2.Show(show);
}

void TForm1::BitBtn2Click(toolkit::TObject* /*Sender*/) {
  // Emptying a non-empty input raises its change event: the (empty) conversion runs first.
  // Ctrl+Z in the input takes the emptying back, and the input is converted again.
  RichEdit1.Clear();
  RichEdit2.SetText(L"");
  RichEdit1.SetFocus();
}

void TForm1::BitBtn3Click(toolkit::TObject* /*Sender*/) { Close(); }

void TForm1::FormActivate(toolkit::TObject* /*Sender*/) { RichEdit1.SetFocus(); }
