// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of whole texts: every branch of both rule tables, the edges of the text, and the
// streaming form against the whole-text form.
#include "transliterate.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>

#include "rule_table.h"
#include "test_text.h"

namespace zoriven {
namespace {

using test::Cp;
using test::Utf;

struct Case {
  RuleSet rules;
  const char* input;     // UTF-8, converted to Windows-1251 for the pass
  const char* expected;  // UTF-8
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << test::RuleSetName(c.rules) << " \"" << c.input << '"';
}

// Cases of Latin to Cyrillic, and of Cyrillic to Latin.
Case L(const char* input, const char* expected) { return {LatinToCyrillic, input, expected}; }
Case C(const char* input, const char* expected) { return {CyrillicToLatin, input, expected}; }

class TransliterateCase : public ::testing::TestWithParam<Case> {};

TEST_P(TransliterateCase, Converts) {
  EXPECT_EQ(Utf(Transliterate(GetParam().rules, Cp(GetParam().input))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    LatinToCyrillic, TransliterateCase,
    ::testing::Values(
        // Digraphs: written by the first letter, silent second letter.
        L("Shahar", "Шахар"), L("SHAHAR", "ШАХАР"), L("sHahar", "сХахар"),
        L("choy Choy CHOY cHoy", "чой Чой ЧОЙ цХой"), L("hech hosil", "хеч хосил"),
        L("CHH SHH Hh", "ЧХ ШХ Хх"),
        // y + vowel, capital Y taking either case, small y only small.
        L("yaxshi Yaxshi YAXSHI yA", "яxши Яxши ЯXШИ йА"),
        L("yurak Yurak YURAK yU", "юрак Юрак ЮРАК йУ"), L("yer Yer YER yE", "ер Ер ЕР йЕ"),
        L("yol Yol YOL yO", "ёл Ёл ЁЛ йО"), L("yo'l Yo'l YO'L yO'l", "йўл Йўл ЙЎЛ йЎл"),
        L("toy", "той"), L("bo'y", "бўй"),
        // o' and the apostrophe as hard sign.
        L("o'g'il", "ўгъил"), L("O'G'IL", "ЎГЪИЛ"), L("O'g'il", "Ўгъил"), L("a'lo", "аъло"),
        L("'a", "ъа"), L("'A", "ЪА"), L("B'", "БЪ"), L("'", "ъ"), L("o' '", "ў ъ"),
        // "э" only at the very start and after a space.
        L("ekin", "экин"), L("bir ekin", "бир экин"), L("bir\r\nekin", "бир\r\nекин"),
        L("Ekin EKIN", "Экин ЭКИН"), L("bir\tekin,ekin", "бир\tекин,екин"), L("tez", "тез"),
        // Letters with one output, and what has no rule.
        L("abdfgijklmnpqrtvwz", "абдфгижклмнпкртвыз"),
        L("ABDFGIJKLMNPQRTVWZ", "АБДФГИЖКЛМНПКРТВЫЗ"), L("c C", "ц Ц"), L("taxi TAXI", "таxи ТАXИ"),
        L("12:30, 5-6!? \"()\"", "12:30, 5-6!? \"()\""), L("Шахар ва qishloq", "Шахар ва кишлок"),
        // Edges: nothing after the last byte.
        L("y", "й"), L("ko", "ко"), L("c", "ц"), L("Y", "Й"), L("", "")));

INSTANTIATE_TEST_SUITE_P(
    CyrillicToLatin, TransliterateCase,
    ::testing::Values(
        // Two-letter capitals: capital-then-small before a small Cyrillic letter.
        C("Шахар", "Shahar"), C("ШАХАР", "SHAHAR"), C("Чой", "Choy"), C("ЧОЙ", "CHOY"),
        C("Ёл", "Yol"), C("ЁЛ", "YOL"), C("Юрак", "Yurak"), C("ЮРАК", "YURAK"), C("Яхши", "Yahshi"),
        C("ЯХШИ", "YAHSHI"), C("Я", "YA"), C("Я ", "YA "), C("Яш", "Yash"), C("Ч\r\n", "CH\r\n"),
        C("Шё Шў Шa Ю.", "SHyo SHo' SHa YU."),
        // ў, ё and the hard signs.
        C("Ўзбек", "O'zbek"), C("ўк", "o'k"), C("ЎЗБЕК", "O'ZBEK"), C("подъезд", "pod'ezd"),
        C("объект", "ob'ekt"), C("ЪЁ", "'YO"), C("ёш", "yosh"),
        // е / Е: "ye" only as the first byte of the text.
        C("ер", "yer"), C("бир ер", "bir er"), C("а\r\nе", "a\r\ne"), C("Ер", "Yer"),
        C("ЕР", "YER"), C("Е", "YE"), C("бЕ", "bE"), C("эЭ", "eE"),
        // Letters with one output.
        C("абвгдежзийклмнопрстуфхцчшъэюя", "abvgdejziyklmnoprstufhcchsh'eyuya"),
        C("АБВГДЖЗИЙКЛМНОПРСТУФХЦЪЭ", "ABVGDJZIYKLMNOPRSTUFHC'E"),
        // No rule: copied through.
        C("щётка", "щyotka"), C("Щ Ы Ь щ ы ь", "Щ Ы Ь щ ы ь"), C("ІЄЇ №", "ІЄЇ №"),
        C("abc 123, x!", "abc 123, x!"), C("", "")));

TEST(Transliterate, NulAsPreviousByteCountsAsTheStart) {
  // A text from a file may hold NUL; the "е" rule tests the previous byte for NUL itself.
  EXPECT_EQ(Transliterate(CyrillicToLatin, std::string("\0\xE5", 2)), std::string("\0ye", 3));
  EXPECT_EQ(Transliterate(LatinToCyrillic, std::string("\0e", 2)), std::string("\0\xE5", 2));
}

TEST(Transliterate, DigitsPunctuationAndLineBreaksPassUnchanged) {
  std::string text;
  for (int b = 1; b < 0x80; ++b) {
    if (!std::isalpha(b) && b != '\'') text.push_back(static_cast<char>(b));
  }
  text += "\r\n\r\n";
  EXPECT_EQ(Transliterate(LatinToCyrillic, text), text);
  EXPECT_EQ(Transliterate(CyrillicToLatin, text), text);
}

// The pass interpreted byte by byte straight from the rule table.
std::string Reference(RuleSet rules, std::string_view text) {
  std::string out;
  const auto at = [&](size_t i) {
    return i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0};
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const rules::Context c{i > 0 ? at(i - 1) : uint8_t{0}, at(i), at(i + 1), at(i + 2), i == 0};
    out += rules::Apply(rules, c).View();
  }
  return out;
}

constexpr RuleSet kAllRuleSets[] = {LatinToCyrillic, CyrillicToLatin, LatinToCyrillicUnicode,
                                    CyrillicToLatinUnicode};

// Every (previous, current, next) triple of a byte whose rule looks around, with an apostrophe
// or a letter after next, converts exactly as the interpreter does; so does every other byte in
// a few neighbourhoods.
TEST(Transliterate, CompiledTablesMatchTheRulesForEveryNeighbourhood) {
  // The neighbours include a small letter and an apostrophe of the Unicode edge's code page.
  const std::string few = std::string("\0", 1) + " a'\xE0\xFF\x9D\x80";
  for (RuleSet rules : kAllRuleSets) {
    for (unsigned c = 0; c < 256; ++c) {
      const bool all = rules::HasConditionalRule(rules, c);
      for (char afterNext : {'\'', 'a', '\x90'}) {
        std::string text;
        for (unsigned p = 0; p < 256; ++p) {
          for (unsigned n = 0; n < 256; ++n) {
            if (!all && (few.find(static_cast<char>(p)) == std::string::npos ||
                         few.find(static_cast<char>(n)) == std::string::npos)) {
              continue;
            }
            text += {static_cast<char>(p), static_cast<char>(c), static_cast<char>(n), afterNext};
          }
        }
        ASSERT_EQ(Transliterate(rules, text), Reference(rules, text)) << "byte " << c;
      }
    }
  }
}

// Short texts of the letters whose rules look around, in every combination: the edges of the
// text (the first byte, the last two) meet every rule.
TEST(Transliterate, ShortTextsMatchTheRules) {
  const std::string alphabet =
      std::string("yYoOaAeEcChHsS' \0", 17) + "\xC5\xE5\xD8\xE0\x80\x9D\x8E";
  for (RuleSet rules : kAllRuleSets) {
    for (size_t length = 0; length <= 4; ++length) {
      std::vector<size_t> digits(length, 0);
      for (;;) {
        std::string text;
        for (size_t d : digits) text += alphabet[d];
        ASSERT_EQ(Transliterate(rules, text), Reference(rules, text)) << Utf(text);
        size_t k = 0;
        while (k < length && ++digits[k] == alphabet.size()) digits[k++] = 0;
        if (k == length) break;
      }
    }
  }
}

// The rule sets for Unicode text differ from the classic ones only where one of the eight bytes
// that the edge gives to қ ғ ҳ Қ Ғ Ҳ ʻ ʼ is converted or is a neighbour.
TEST(Transliterate, UnicodeRuleSetsAgreeWithTheClassicOnesElsewhere) {
  const std::string eight = "\x80\x81\x83\x8D\x8E\x90\x9D\x9E";
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = random() % 24;
    while (text.size() < length) {
      // Mostly letters that the rules look around, sometimes any byte.
      const char c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                       : "yYoOeEsShHcC' \xC5\xE5\xD8\xE0\xA8\xDF"[random() % 20];
      if (eight.find(c) == std::string::npos) text += c;
    }
    ASSERT_EQ(Transliterate(LatinToCyrillicUnicode, text), Transliterate(LatinToCyrillic, text))
        << Utf(text);
    ASSERT_EQ(Transliterate(CyrillicToLatinUnicode, text), Transliterate(CyrillicToLatin, text))
        << Utf(text);
  }
}

TEST(Transliterate, AppendsAndKeepsEarlierOutput) {
  std::string out = "x";
  AppendTransliteration(LatinToCyrillic, "ye", out);
  AppendTransliteration(CyrillicToLatin, Cp("ер"), out);
  EXPECT_EQ(out, "x" + Cp("е") + "yer");
}

// Into memory of exactly twice the text's size, as much as the text can need, even where every
// byte gives two (the vector kernels store whole blocks; the sanitizer build catches a store past
// the end).
TEST(Transliterate, WritesIntoRoomForTwiceTheText) {
  const std::string doubled = std::string(300, '\xF8');  // ш -> "sh"
  const std::string latin = "Yo'l choy, shahar edi. O'g'il yer " + std::string(300, 'y');
  for (const auto& [rules, text] :
       {std::pair{CyrillicToLatin, doubled}, std::pair{LatinToCyrillic, latin}}) {
    for (size_t length = 0; length <= 300; ++length) {
      const std::string_view piece = std::string_view(text).substr(0, length);
      const auto room = std::make_unique<char[]>(2 * length);
      const char* begin = room.get();
      const char* end = TransliterateInto(rules, piece, room.get());
      ASSERT_EQ(std::string(begin, end), Transliterate(rules, piece)) << length;
    }
  }
}

// Feeding a text in pieces of any size gives the whole-text result.
TEST(StreamTransliterator, PiecesGiveTheWholeTextResult) {
  std::mt19937 random(7);
  const std::string letters = Cp("yo'Yo'shShchCHeE е\r\nЕШёЁЯяқҲʻ");
  for (RuleSet rules : kAllRuleSets) {
    for (int round = 0; round < 200; ++round) {
      std::string text;
      const size_t length = random() % 40;
      for (size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
      StreamTransliterator stream(rules);
      std::string out;
      for (size_t at = 0; at < text.size();) {
        const size_t piece = std::min<size_t>(random() % 9, text.size() - at);
        stream.Feed(std::string_view(text).substr(at, piece), out);
        at += piece;
      }
      stream.Finish(out);
      ASSERT_EQ(out, Transliterate(rules, text)) << Utf(text);
      // After Finish the next text starts afresh: its first byte is the start of a text.
      stream.Feed(Cp("е"), out);
      stream.Finish(out);
      ASSERT_EQ(out, Transliterate(rules, text) + Transliterate(rules, Cp("е")));
    }
  }
}

// What comes through a pipe line by line goes out line by line: a byte is held back only while
// its rule may still read a byte that has not arrived.
TEST(StreamTransliterator, ALineComesOutWithItsLineBreak) {
  StreamTransliterator toLatin(CyrillicToLatin);
  std::string out;
  toLatin.Feed(Cp("Салом\n"), out);
  EXPECT_EQ(out, "Salom\n");
  toLatin.Feed(Cp("Я"), out);  // "Ya" or "YA": up to the next byte
  EXPECT_EQ(out, "Salom\n");
  toLatin.Feed(Cp("ш\n"), out);
  EXPECT_EQ(out, "Salom\nYash\n");

  StreamTransliterator toCyrillic(LatinToCyrillic);
  out.clear();
  toCyrillic.Feed("bir\n", out);
  EXPECT_EQ(Utf(out), "бир\n");
  toCyrillic.Feed("toy\n", out);  // "y" may read two ahead: it waits
  EXPECT_EQ(Utf(out), "бир\nто");
  toCyrillic.Finish(out);
  EXPECT_EQ(Utf(out), "бир\nтой\n");
}

}  // namespace
}  // namespace zoriven
