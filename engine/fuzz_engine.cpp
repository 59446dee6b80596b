// Fuzz entry point for the engine and the Unicode edge. The first input byte picks the rule set
// (direction, classic or for Unicode text); the rest is the text, read both as raw bytes and as
// UTF-8. Checks invariants that
// catch real faults rather than restating the rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "pass_compiled.h"
#include "rule_table.h"
#include "transliterate.h"
#include "unicode_edge.h"

using namespace zoriven;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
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
  return 0;
}
