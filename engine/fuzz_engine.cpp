// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz entry point for the engine, the Unicode edge and the official rules. The first input byte
// picks the rule set (direction, classic or for Unicode text) and the official rules'
// apostrophes; the rest is the text, read both as raw bytes and as UTF-8. Checks invariants that
// catch real faults rather than restating the rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "classic/pass_compiled.h"
#include "classic/rule_table.h"
#include "classic/transliterate.h"
#include "official/official.h"
#include "official/official_rules.h"
#include "text/unicode_edge.h"

using namespace zoriven;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The characters of valid UTF-8.
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t ch = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k)
      ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(ch);
    i += len;
  }
  return out;
}

std::u16string ToUtf16(const std::u32string& text) {
  std::u16string out;
  for (char32_t ch : text) {
    if (ch >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(ch));
    }
  }
  return out;
}

// What is neither a letter nor an apostrophe, in order: the rules never touch it.
std::u32string Skeleton(const std::u32string& text) {
  std::u32string out;
  for (char32_t ch : text) {
    if (!official::IsLetter(ch) && !official::IsApostrophe(ch)) out.push_back(ch);
  }
  return out;
}

// A letter of the Uzbek or Russian Cyrillic alphabet.
bool IsUzbekCyrillic(char32_t ch) {
  return (ch >= 0x410 && ch <= 0x44F) || ch == 0x401 || ch == 0x451 || ch == 0x40E || ch == 0x45E ||
         ch == 0x49A || ch == 0x49B || ch == 0x492 || ch == 0x493 || ch == 0x4B2 || ch == 0x4B3;
}

// The official rules: the same output whole, in two pieces and a byte at a time, the same
// verdict on invalid UTF-8; the UTF-16 path agrees; no Uzbek Cyrillic letter is left after
// Cyrillic to Latin; everything but letters and apostrophes comes through in order.
void CheckOfficial(RuleSet rules, Apostrophe apostrophe, const std::string& text, size_t split) {
  OfficialStream whole(DirectionOf(rules), apostrophe);
  std::string out;
  const bool valid = whole.Feed(text, out) && whole.Finish(out);
  const uint64_t errorOffset = whole.ErrorOffset();

  OfficialStream pieces(DirectionOf(rules), apostrophe);
  std::string piecesOut;
  const bool validInPieces = pieces.Feed(std::string_view(text).substr(0, split), piecesOut) &&
                             pieces.Feed(std::string_view(text).substr(split), piecesOut) &&
                             pieces.Finish(piecesOut);
  Check(valid == validInPieces);
  OfficialStream bytes(DirectionOf(rules), apostrophe);
  std::string bytesOut;
  bool validBytewise = true;
  for (size_t i = 0; i < text.size() && validBytewise; ++i) {
    validBytewise = bytes.Feed(std::string_view(text).substr(i, 1), bytesOut);
  }
  validBytewise = validBytewise && bytes.Finish(bytesOut);
  Check(valid == validBytewise);
  if (!valid) {
    Check(pieces.ErrorOffset() == errorOffset && bytes.ErrorOffset() == errorOffset);
    return;
  }
  Check(piecesOut == out && bytesOut == out);

  const std::u32string in32 = Decode(text), out32 = Decode(out);
  std::u16string out16;
  TransliterateOfficialUtf16(DirectionOf(rules), apostrophe, ToUtf16(in32), out16);
  Check(out16 == ToUtf16(out32));
  if (IsCyrillicToLatin(rules)) {
    for (char32_t ch : out32) Check(!IsUzbekCyrillic(ch));
  }
  Check(Skeleton(in32) == Skeleton(out32));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const RuleSet direction = (data[0] & 1) ? CyrillicToLatin : LatinToCyrillic;
  const RuleSet rules = (data[0] & 2) ? ForUnicodeText(direction) : direction;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // At most twice the input; the same input gives the same output.
  const std::string out = Transliterate(rules, text);
  Check(out.size() <= 2 * text.size());
  Check(Transliterate(rules, text) == out);

  // Every vector kernel the processor runs gives the scalar pass's output.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::string scalar;
  detail::AppendRangeUsing(detail::VectorWidth::kScalar, rules, bytes, text.size(), 0, text.size(),
                           true, scalar);
  for (const auto kernel : {detail::VectorWidth::kAvx2, detail::VectorWidth::kAvx512}) {
    if (!detail::WidthSupported(kernel)) continue;
    std::string vector;
    detail::AppendRangeUsing(kernel, rules, bytes, text.size(), 0, text.size(), true, vector);
    Check(vector == scalar);
  }

  // Fed in two pieces split at an input-chosen place, the stream gives the same result.
  const size_t split = text.empty() ? 0 : data[0] % (text.size() + 1);
  StreamTransliterator stream(rules);
  std::string streamed;
  stream.Feed(std::string_view(text).substr(0, split), streamed);
  stream.Feed(std::string_view(text).substr(split), streamed);
  stream.Finish(streamed);
  Check(streamed == out);

  // No Cyrillic letter that has a rule is left after Cyrillic to Latin (in the rule sets for
  // Unicode text, қ ғ ҳ Қ Ғ Ҳ among them).
  if (IsCyrillicToLatin(rules)) {
    for (char c : out) Check(!rules::HasRule(rules, static_cast<uint8_t>(c)));
  }

  // Without the eight bytes that the Unicode edge gives to қ ғ ҳ Қ Ғ Ҳ ʻ ʼ, the rule sets for
  // Unicode text convert exactly as the classic ones.
  if (text.find_first_of("\x80\x81\x83\x8D\x8E\x90\x9D\x9E") == std::string::npos) {
    Check(Transliterate(ForUnicodeText(direction), text) == Transliterate(direction, text));
  }

  // As UTF-8, by the rule set for Unicode text: the stand-ins' originals all come back, a text
  // with no rule in it (every byte copied through) comes back unchanged, and no қ ғ ҳ Қ Ғ Ҳ is
  // left after Cyrillic to Latin.
  Utf8Decoder decoder;
  Cp1251Text decoded;
  std::deque<char32_t> foreign;
  const bool valid = decoder.Decode(text, decoded, foreign) && decoder.Finish();
  // Decoding in two pieces gives the same verdict, text and stand-ins.
  Utf8Decoder pieces;
  Cp1251Text decodedInPieces;
  std::deque<char32_t> foreignInPieces;
  const bool validInPieces =
      pieces.Decode(std::string_view(text).substr(0, split), decodedInPieces, foreignInPieces) &&
      pieces.Decode(std::string_view(text).substr(split), decodedInPieces, foreignInPieces) &&
      pieces.Finish();
  // Fed byte by byte, the decoder never hands a block to a vector kernel: the careful reference.
  Utf8Decoder careful;
  Cp1251Text decodedCarefully;
  std::deque<char32_t> foreignCarefully;
  bool validCarefully = true;
  for (size_t i = 0; i < text.size() && validCarefully; ++i) {
    validCarefully =
        careful.Decode(std::string_view(text).substr(i, 1), decodedCarefully, foreignCarefully);
  }
  validCarefully = validCarefully && careful.Finish();
  Check(valid == validInPieces && valid == validCarefully);
  if (!valid) {
    Check(pieces.ErrorOffset() == decoder.ErrorOffset() &&
          careful.ErrorOffset() == decoder.ErrorOffset());
  }
  if (valid) {
    Check(decodedInPieces == decoded && foreignInPieces == foreign);
    Check(decodedCarefully == decoded && foreignCarefully == foreign);
    const auto standIns = static_cast<std::ptrdiff_t>(foreign.size());
    std::string utf8;
    const RuleSet unicodeRules = ForUnicodeText(direction);
    AppendUtf8(Transliterate(unicodeRules, decoded), foreign, utf8);
    Check(foreign.empty() && standIns == std::count(decoded.begin(), decoded.end(), kStandIn));
    bool anyRule = false;
    for (char c : decoded) anyRule |= rules::HasRule(unicodeRules, static_cast<uint8_t>(c));
    if (!anyRule) Check(utf8 == text);
    if (IsCyrillicToLatin(direction)) {
      for (const char* letter : {"қ", "ғ", "ҳ", "Қ", "Ғ", "Ҳ"}) {
        Check(utf8.find(letter) == std::string::npos);
      }
    }
  }

  CheckOfficial(direction, (data[0] & 4) ? Apostrophe::kAscii : Apostrophe::kModifier, text, split);
  return 0;
}
