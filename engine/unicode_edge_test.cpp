// Unicode to Windows-1251 and back: the code page table, characters the code page lacks, and
// UTF-8 decoding in pieces with its errors.
#include "unicode_edge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "test_text.h"
#include "transliterate.h"

namespace zoriven {
namespace {

std::u16string Convert16(RuleSet rules, const std::u16string& input) {
  EdgeText edge;
  FromUtf16(std::u16string_view(input), edge);
  std::u16string out;
  ToUtf16(Transliterate(rules, edge.text), edge.foreign, out);
  return out;
}

std::string Convert8(RuleSet rules, std::string_view input) {
  std::string out;
  EXPECT_TRUE(TransliterateUtf8(rules, input, out));
  return out;
}

TEST(CodePage, EveryAssignedByteRoundTrips) {
  for (unsigned b = 0; b < 256; ++b) {
    if (b == 0x98) continue;
    EXPECT_EQ(UnicodeToCp1251(Cp1251ToUnicode(static_cast<uint8_t>(b))), static_cast<int>(b)) << b;
  }
  EXPECT_EQ(Cp1251ToUnicode(0xC0), U'А');
  EXPECT_EQ(Cp1251ToUnicode(0xFF), U'я');
  EXPECT_EQ(Cp1251ToUnicode(0xA1), U'Ў');
  EXPECT_EQ(Cp1251ToUnicode(0xA2), U'ў');
  EXPECT_EQ(Cp1251ToUnicode(0xA8), U'Ё');
  EXPECT_EQ(Cp1251ToUnicode(0xB8), U'ё');
  EXPECT_EQ(Cp1251ToUnicode(0x88), U'€');
  EXPECT_EQ(UnicodeToCp1251(U'қ'), -1);
  EXPECT_EQ(UnicodeToCp1251(U'\u0098'), -1);
}

struct ForeignCase {
  RuleSet rules;
  const char* input;
  const char* expected;
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
  *os << test::RuleSetName(c.rules) << " \"" << c.input << '"';
}

class ForeignCharacters : public ::testing::TestWithParam<ForeignCase> {};

// Characters outside Windows-1251 keep their place, in UTF-8 and in UTF-16 alike.
TEST_P(ForeignCharacters, SurviveInPlace) {
  const ForeignCase& c = GetParam();
  EXPECT_EQ(Convert8(c.rules, c.input), c.expected);
  // The same text as UTF-16.
  auto widen = [](std::string_view utf8) {
    Utf8Decoder d;
    Cp1251Text t;
    std::deque<char32_t> f;
    d.Decode(utf8, t, f);
    std::u16string out;
    ToUtf16(t, std::vector<char32_t>(f.begin(), f.end()), out);
    return out;
  };
  EXPECT_EQ(Convert16(c.rules, widen(c.input)), widen(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ForeignCharacters,
    ::testing::Values(ForeignCase{CyrillicToLatin, "Қўқон ғишт ҳа", "Қo'қon ғisht ҳa"},
                      ForeignCase{LatinToCyrillic, "Oʻzbekiston 😀 g‘ 中文",
                                  "Оʻзбекистон 😀 г‘ 中文"},
                      ForeignCase{CyrillicToLatin, "\u0098е\u0098", "\u0098e\u0098"},
                      ForeignCase{LatinToCyrillic, "\r\nye\r\n", "\r\nе\r\n"}));

TEST(Utf16Edge, UnpairedSurrogatesAndBothDirectionsAppended) {
  const std::u16string input = {u'ш', 0xD800, u'x', 0xDC00, u'ғ'};
  EdgeText edge;
  FromUtf16(std::u16string_view(input), edge);
  EXPECT_EQ(edge.text, "\xF8\x98x\x98\x98");
  // Two conversions appended hold the stand-ins twice; the originals go round again.
  std::string both = Transliterate(CyrillicToLatin, edge.text);
  both += both;
  std::u16string out;
  ToUtf16(both, edge.foreign, out);
  const std::u16string once = {u's', u'h', 0xD800, u'x', 0xDC00, u'ғ'};
  EXPECT_EQ(out, once + once);
}

struct BadUtf8 {
  const char* bytes;
  uint64_t offset;
};

void PrintTo(const BadUtf8& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.bytes)) << " (first bad byte at " << c.offset
      << ')';
}

class InvalidUtf8 : public ::testing::TestWithParam<BadUtf8> {};

TEST_P(InvalidUtf8, IsRejectedAtItsFirstByte) {
  Utf8Decoder decoder;
  Cp1251Text text;
  std::deque<char32_t> foreign;
  const bool ok = decoder.Decode(GetParam().bytes, text, foreign) && decoder.Finish();
  EXPECT_FALSE(ok);
  EXPECT_EQ(decoder.ErrorOffset(), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Sequences, InvalidUtf8,
                         ::testing::Values(BadUtf8{"ab\x80", 2},              // stray continuation
                                           BadUtf8{"\xC0\xAF", 0},            // overlong
                                           BadUtf8{"a\xE0\x80\x80", 1},       // overlong
                                           BadUtf8{"\xED\xA0\x80", 0},        // surrogate
                                           BadUtf8{"xy\xF4\x90\x80\x80", 2},  // past U+10FFFF
                                           BadUtf8{"\xF5\x80", 0},            // no such lead
                                           BadUtf8{"\xD1\x88\xD1", 2},  // cut short at the end
                                           BadUtf8{"\xE2\x80x", 0},     // cut short inside
                                           // a lead, then another lead, at a block's end
                                           BadUtf8{"\xD1\x88\xD1\x88\xD4\xC8"
                                                   "abcd",
                                                   4}));

TEST(Utf8Decoder, AnySplitIntoPiecesGivesTheSameResult) {
  const std::string input = "Ўзбек ғ 😀 ‘x’ €";
  Cp1251Text whole;
  std::deque<char32_t> wholeForeign;
  ASSERT_TRUE(Utf8Decoder().Decode(input, whole, wholeForeign));
  for (size_t a = 0; a <= input.size(); ++a) {
    for (size_t b = a; b <= input.size(); ++b) {
      Utf8Decoder decoder;
      Cp1251Text text;
      std::deque<char32_t> foreign;
      ASSERT_TRUE(decoder.Decode(input.substr(0, a), text, foreign));
      ASSERT_TRUE(decoder.Decode(input.substr(a, b - a), text, foreign));
      ASSERT_TRUE(decoder.Decode(input.substr(b), text, foreign));
      ASSERT_TRUE(decoder.Finish());
      ASSERT_EQ(text, whole) << a << "," << b;
      ASSERT_EQ(foreign, wholeForeign);
    }
  }
  // An error in a later piece is reported at its offset in the whole text.
  Utf8Decoder decoder;
  Cp1251Text text;
  std::deque<char32_t> foreign;
  ASSERT_TRUE(decoder.Decode("abc\xD1", text, foreign));
  EXPECT_FALSE(decoder.Decode("x", text, foreign));
  EXPECT_EQ(decoder.ErrorOffset(), 3u);
}

}  // namespace
}  // namespace zoriven
