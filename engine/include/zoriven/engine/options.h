// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion is asked to do: the direction, the rules, the apostrophe style and the text's
// encoding, and what a conversion reports back. Plain values only, so that a C interface can
// mirror each of them one for one.
#pragma once

#include <cstddef>

namespace zoriven {

// The way a text is converted.
enum class Direction : unsigned char {
  kLatinToCyrillic,
  kCyrillicToLatin,
};

// The encoding of a text, the same for input and output.
enum class Encoding : unsigned char {
  kUtf8,    // bytes; a byte order mark at the start of a text is kept in front of the output
  kUtf16,   // 16-bit units (Utf16Unit) in the machine's byte order; likewise U+FEFF at the start
  kCp1251,  // the raw bytes of Windows-1251, one byte a character
};

// How the official rules write the apostrophes: ʻ (U+02BB) in oʻ/gʻ and ʼ (U+02BC) for the hard
// sign, or the ASCII "'" for both. The classic rules always write "'".
enum class Apostrophe : unsigned char { kModifier, kAscii };

// The rule sets, described in kRuleSets.
enum class Rules : unsigned char {
  kClassic,   // the classic byte tables: one character at a time, by its neighbours
  kOfficial,  // the official Uzbek Latin alphabet of 1995 and its spelling rules, word by word
};

// Bits of RuleSetInfo::encodings, one for each Encoding.
constexpr unsigned EncodingBit(Encoding encoding) { return 1u << static_cast<unsigned>(encoding); }

// What a rule set is called and what it supports.
struct RuleSetInfo {
  Rules rules;
  const char* name;       // as the command line's --rules takes it: "classic", "official"
  unsigned encodings;     // the encodings it reads and writes (EncodingBit)
  bool apostropheStyles;  // whether it writes the apostrophe style asked for (else always ')
};

// The rule sets, the one list of them, in the order of Rules: what a program offers the user.
inline constexpr RuleSetInfo kRuleSets[] = {
    {Rules::kClassic, "classic",
     EncodingBit(Encoding::kUtf8) | EncodingBit(Encoding::kUtf16) | EncodingBit(Encoding::kCp1251),
     false},
    {Rules::kOfficial, "official", EncodingBit(Encoding::kUtf8) | EncodingBit(Encoding::kUtf16),
     true},
};
inline constexpr size_t kRuleSetCount = sizeof kRuleSets / sizeof kRuleSets[0];

// The description of a rule set.
constexpr const RuleSetInfo& InfoOf(Rules rules) { return kRuleSets[static_cast<size_t>(rules)]; }

// The rule set of that name (as in RuleSetInfo::name, in any case), or null.
const RuleSetInfo* FindRuleSet(const char* name);

// The most accurate rule set that supports an encoding: the official rules for Unicode text,
// the classic tables (the only ones that write it) for Windows-1251.
constexpr Rules DefaultRules(Encoding encoding) {
  return (InfoOf(Rules::kOfficial).encodings & EncodingBit(encoding)) != 0 ? Rules::kOfficial
                                                                           : Rules::kClassic;
}

// What a conversion did.
enum class Status : unsigned char {
  kOk,
  kUnsupported,     // the options do not go together (CheckOptions)
  kWrongEncoding,   // a byte text for a UTF-16 converter, or the other way round
  kInvalidUtf8,     // the input holds invalid UTF-8 (Converter::ErrorOffset tells where)
  kTruncatedUtf8,   // the text ends inside a UTF-8 sequence (likewise)
  kBufferTooSmall,  // the output does not fit the caller's buffer
  kBusy,            // a whole-text conversion while a text is being fed in pieces
};

// A short English description of a status, e.g. "invalid UTF-8".
const char* StatusText(Status status);

// The options of a converter.
struct ConverterOptions {
  Direction direction = Direction::kCyrillicToLatin;
  Rules rules = Rules::kClassic;
  Apostrophe apostrophe = Apostrophe::kModifier;
  Encoding encoding = Encoding::kUtf8;
};

// Whether the options go together: kUnsupported for rules that do not support the encoding, and
// for the ASCII apostrophe with rules that have no apostrophe styles; else kOk.
Status CheckOptions(const ConverterOptions& options);

}  // namespace zoriven
