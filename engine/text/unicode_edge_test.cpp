// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode to Windows-1251 and back: the code page table, characters the code page lacks, and
// UTF-8 decoding in pieces with its errors.
#include "unicode_edge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "classic/transliterate.h"
#include "test_text.h"

namespace zoriven {
namespace {

std::u16string Convert16(RuleSet rules, const std::u16string& input) {
  EdgeText edge;
  FromUtf16(std::u16string_view(input), edge);
  std::u16string out;
  ToUtf16(Transliterate(ForUnicodeText(rules), edge.text), edge.foreign, out);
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
  EXPECT_EQ(UnicodeToCp1251(U'\u0098'), -1);
  // The eight bytes that the edge gives to the Uzbek letters and apostrophes; the Serbian and
  // Macedonian letters of Windows-1251 there have no byte.
  const std::pair<char32_t, char32_t> eight[] = {{U'ʻ', U'Ђ'}, {U'Ғ', U'Ѓ'}, {U'ғ', U'ѓ'},
                                                 {U'Қ', U'Ќ'}, {U'Ҳ', U'Ћ'}, {U'ʼ', U'ђ'},
                                                 {U'қ', U'ќ'}, {U'ҳ', U'ћ'}};
  const int bytes[] = {0x80, 0x81, 0x83, 0x8D, 0x8E, 0x90, 0x9D, 0x9E};
  for (size_t i = 0; i < std::size(eight); ++i) {
    EXPECT_EQ(UnicodeToCp1251(eight[i].first), bytes[i]);
    EXPECT_EQ(UnicodeToCp1251(eight[i].second), -1);
  }
}

struct UnicodeCase {
  RuleSet rules;
  const char* input;
  const char* expected;
};

void PrintTo(const UnicodeCase& c, std::ostream* os) {
  *os << test::RuleSetName(c.rules) << " \"" << c.input << '"';
}

UnicodeCase L(const char* input, const char* expected) {
  return {LatinToCyrillic, input, expected};
}
UnicodeCase C(const char* input, const char* expected) {
  return {CyrillicToLatin, input, expected};
}

class UnicodeText : public ::testing::TestWithParam<UnicodeCase> {};

// UTF-8 (the command line) and UTF-16 (the window) convert alike.
TEST_P(UnicodeText, ConvertsInUtf8AndUtf16Alike) {
  const UnicodeCase& c = GetParam();
  EXPECT_EQ(Convert8(c.rules, c.input), c.expected);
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
    UzbekLetters, UnicodeText,
    ::testing::Values(
        C("Қўқон ғишт ҳа", "Qo'qon g'isht ha"), C("ҚҒҲ қғҳ", "QG'H qg'h"),
        C("Шаҳар ШАҲАР мақола", "Shahar SHAHAR maqola"),
        // Neighbours of the two-letter capitals and of "е": қ ғ ҳ are small letters, Қ Ғ Ҳ not.
        C("Ёқимли ЁҚИМЛИ", "Yoqimli YOQIMLI"), C("ШҲ Шҳ", "SHH Shh"), C("Чғ ЧҒ", "Chg' CHG'"),
        C("Юқ Яҳ", "Yuq Yah"), C("Еқ", "Yeq"), C("ЕҚ", "YEQ"), C("еҳ", "yeh"),
        // Latin to Cyrillic leaves the letters as they are.
        L("Shaҳar Қ ғ", "Шаҳар Қ ғ")));

INSTANTIATE_TEST_SUITE_P(ModifierApostrophes, UnicodeText,
                         ::testing::Values(L("Oʻzbekiston", "Ўзбекистон"),
                                           L("yoʻl Yoʼl YOʻL", "йўл Йўл ЙЎЛ"), L("Oʼzbek", "Ўзбек"),
                                           L("oʻgʻil o'gʼil", "ўгъил ўгъил"),
                                           L("aʼlo maʻno", "аъло маъно"), L("ʻA Bʼ ʼ", "ЪА БЪ ъ"),
                                           L("Oʻ", "Ў"), L("yoʻ", "йў"),
                                           // Cyrillic to Latin leaves them as they are.
                                           C("Ўʻ ʼа", "O'ʻ ʼa")));

// Every other character outside Windows-1251 keeps its place; so do the Serbian and Macedonian
// letters whose Windows-1251 bytes the edge gives to the Uzbek ones.
INSTANTIATE_TEST_SUITE_P(ForeignCharacters, UnicodeText,
                         ::testing::Values(C("Ќаќ Ђ ђ Ѓѓ Ћћ 😀 中文", "Ќaќ Ђ ђ Ѓѓ Ћћ 😀 中文"),
                                           C("ШЌ Шқ", "SHЌ Shq"), L("oЂ o‘ g’ Ќ 😀", "оЂ о‘ г’ Ќ 😀"),
                                           C("\u0098е\u0098", "\u0098e\u0098"),
                                           L("\r\nye\r\n", "\r\nе\r\n")));

TEST(Utf16Edge, UnpairedSurrogatesAndBothDirectionsAppended) {
  const std::u16string input = {u'ш', 0xD800, u'x', 0xDC00, u'ғ'};
  EdgeText edge;
  FromUtf16(std::u16string_view(input), edge);
  EXPECT_EQ(edge.text, "\xF8\x98x\x98\x83");
  // Two conversions appended hold the stand-ins twice; the originals go round again.
  std::string both = Transliterate(CyrillicToLatinUnicode, edge.text);
  both += both;
  std::u16string out;
  ToUtf16(both, edge.foreign, out);
  const std::u16string once = {u's', u'h', 0xD800, u'x', 0xDC00, u'g', u'\''};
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

// The one UTF-8 codec: the three-byte form of a surrogate (which PutUtf8 writes for an unpaired
// one, as Windows file names may hold) is read only where allowed; other invalid forms stay
// invalid there too.
TEST(Utf8Sequence, SurrogatesOnlyWhereAllowed) {
  struct Case {
    const char* bytes;
    int text, allowed;  // the length DecodeUtf8Sequence gives in UTF-8 text, and where allowed
    char32_t ch;
  };
  const Case cases[] = {
      {"\xED\xA0\x80", -1, 3, 0xD800},     {"\xED\xBF\xBF", -1, 3, 0xDFFF},
      {"\xED\x9F\xBF", 3, 3, 0xD7FF},      {"\xED\xA0", -1, 0, 0},
      {"\xE0\x9F\xBF", -1, -1, 0},         {"\xF4\x90\x80\x80", -1, -1, 0},
      {"\xF0\x9F\x98\x80", 4, 4, 0x1F600}, {"\xD1\x88", 2, 2, 0x0448},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes);
    const size_t n = std::string_view(c.bytes).size();
    char32_t ch = 0;
    EXPECT_EQ(DecodeUtf8Sequence(p, n, ch), c.text);
    if (c.text > 0) {
      EXPECT_EQ(ch, c.ch);
    }
    ch = 0;
    EXPECT_EQ(DecodeUtf8Sequence(p, n, ch, Utf8Surrogates::kAllowed), c.allowed);
    if (c.allowed > 0) {
      EXPECT_EQ(ch, c.ch);
      char back[4];
      EXPECT_EQ(std::string(back, PutUtf8(ch, back)), c.bytes);  // and written back the same
    }
  }
}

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
