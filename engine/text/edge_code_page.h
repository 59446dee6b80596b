// SPDX-License-Identifier: GPL-3.0-or-later
// The code page of the Unicode edge: Windows-1251 but for eight bytes, which it gives to the
// Uzbek letters and apostrophes that Windows-1251 lacks. Windows-1251 has Serbian and Macedonian
// letters there, which Uzbek text hardly uses; in Unicode text the edge carries those as
// stand-ins instead, like every other character outside the code page. The classic rule sets
// neither test nor write these bytes, so text in Windows-1251 converts as before; the rule sets
// for Unicode text (RuleSet's ...Unicode values) give them their rules.
#pragma once

namespace zoriven::edge {

inline constexpr char kQaCapital = '\x8D';           // Қ U+049A (Ќ in Windows-1251)
inline constexpr char kQa = '\x9D';                  // қ U+049B (ќ)
inline constexpr char kGhaynCapital = '\x81';        // Ғ U+0492 (Ѓ)
inline constexpr char kGhayn = '\x83';               // ғ U+0493 (ѓ)
inline constexpr char kHaCapital = '\x8E';           // Ҳ U+04B2 (Ћ)
inline constexpr char kHa = '\x9E';                  // ҳ U+04B3 (ћ)
inline constexpr char kTurnedComma = '\x80';         // ʻ U+02BB (Ђ)
inline constexpr char kModifierApostrophe = '\x90';  // ʼ U+02BC (ђ)

}  // namespace zoriven::edge
