// SPDX-License-Identifier: GPL-3.0-or-later
// The letters that both directions of the official rules name.
#pragma once

namespace zoriven::official {

inline constexpr char32_t kTurnedComma = 0x2BB;  // ʻ of oʻ and gʻ
inline constexpr char32_t kApostrophe = 0x2BC;   // ʼ, the hard sign

// Small Cyrillic letters used by the rules.
enum : char32_t {
  kA = 0x430,
  kB,
  kV,
  kG,
  kD,
  kE,
  kZh,
  kZ,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kR,
  kS,
  kT,
  kU,
  kF,
  kKh,
  kTs,
  kCh,
  kSh,
  kShch,
  kHard,
  kYery,
  kSoft,
  kEh,
  kYu,
  kYa,
  kYo = 0x451,
  kShortU = 0x45E,
  kGhe = 0x493,
  kQa = 0x49B,
  kHa = 0x4B3,
};

inline bool IsLatinVowel(char32_t lower) {
  return lower == 'a' || lower == 'e' || lower == 'i' || lower == 'o' || lower == 'u';
}

}  // namespace zoriven::official
